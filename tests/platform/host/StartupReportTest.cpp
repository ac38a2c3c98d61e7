// The start-up report: what the library registered at load, once the subsystems are initialised.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/ObjChannels.h"
#include "platform/host/StartupReport.h"

namespace zel::host {
namespace {

TEST(StartupReport, ListsSubsystemsChannelsAndChains) {
    std::ostringstream out;
    bool ok = PrintStartupReport(out);
    std::string text = out.str();
    EXPECT_TRUE(ok) << text;
    for (const char* expected :
         {"Subsystems, in order of initialisation:\n", "  Object Channels Subsystem\n",
          "  Command Line Subsystem\n", "Object channels:\n", "  0  Transform\n", "  9  Select\n",
          "  25  Image Name\n", "View channels:\n", "  2  View Prefs\n", "  4  View Textures\n",
          "  5  Renderer ID\n", "  6  View Pane\n",
          "Executable-init chain: ", "[clipboards] [host registries]"})
        EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected << "\n" << text;
    // The object channels are named by then.
    EXPECT_STREQ(GetObjChannels().GetChannelName(OBJ_SELECT.Value()), "Select");
}

} // namespace
} // namespace zel::host
