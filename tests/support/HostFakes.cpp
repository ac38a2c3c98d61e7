/*
 * Logs an idle client's destruction while its name still exists.
 */
#include "tests/support/HostFakes.h"

namespace zel::test {

IdleClientFake::~IdleClientFake() {
    if (life().log) life().log->push_back(name_ + " destroyed");
}

} // namespace zel::test
