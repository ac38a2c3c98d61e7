#include "tests/support/HostFakes.h"

namespace zel::test {

IdleClientFake::~IdleClientFake() {
    life_.destroyed = true;
    if (life_.log)
        life_.log->push_back(name_ + " destroyed");
}

} // namespace zel::test
