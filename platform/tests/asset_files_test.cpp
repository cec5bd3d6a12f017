// Every loader reads only regular files: a FIFO, device, socket or folder in an asset's place, or
// at the end of its link, is refused at once with one line naming it and why, and a link to
// nothing reads as a missing file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/stream.h"
#include "platform/testing/fifo_watch.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

class AssetFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Install();
        char tmpl[] = "/tmp/asset_files_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (sock >= 0) ::close(sock);
        fs::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // What load printed; a load still waiting on a FIFO after a long while fails the test.
    std::string PrintedBy(const std::function<bool()>& load, bool& loaded) const {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(fixture::ReturnsWithoutWaiting([&] { loaded = load(); }, {Path("fifo")}))
            << "the load waited on the file";
        return testing::internal::GetCapturedStderr();
    }

    std::string dir;
    int sock = -1;
};

TEST_F(AssetFilesTest, OnlyRegularFilesAreLoadedAndNoneIsWaitedOn) {
    fs::create_directory(Path("dir"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(Path("socket").size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, Path("socket").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // An endless device of our own: read as a file, it would fill any buffer up to its cap.
    const bool device = ::mknod(Path("device").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    for (auto [link, to] : {std::pair{"link-dir", "dir"}, {"link-fifo", "fifo"}, {"link-device", "device"},
                            {"link-nowhere", "nowhere"}})
        fs::create_symlink(Path(to), Path(link));
    const std::string real = fs::canonical(dir).string() + "/";

    struct Node {
        std::string name;
        std::string reason;  // empty: read as a missing file
    };
    std::vector<Node> nodes = {
        {"dir", "Is a directory"},
        {"fifo", "a FIFO, not a regular file"},
        {"socket", "a socket, not a regular file"},
        {"link-dir", "\"" + real + "dir\" is a directory"},
        {"link-fifo", "\"" + real + "fifo\" is a FIFO, not a regular file"},
        {"link-nowhere", ""},
    };
    if (device) {
        nodes.push_back({"device", "a character device, not a regular file"});
        nodes.push_back({"link-device", "\"" + real + "device\" is a character device, not a regular file"});
    } else {
        ADD_FAILURE() << "no device node could be made: the device cases did not run";
    }

    struct Loader {
        const char* name;
        std::function<bool(const std::string&)> load;  // true: something was loaded
        const char* says;                              // the line's start, before the quoted path
        bool quietWhenMissing;
    };
    const std::vector<Loader> loaders = {
        {"LoadImageFile", [](const std::string& p) { return LoadImageFile(p) != nullptr; }, "image: cannot load ", false},
        {"LoadImageStrip", [](const std::string& p) { return LoadImageStrip(p, 8, 8, 0, 2) != nullptr; },
         "image: cannot load ", false},
        {"PreloadImageFile",
         [](const std::string& p) {
             PreloadImageFile(p, 8, 8);
             return LoadImageStrip(p, 8, 8, 0, 2) != nullptr;
         },
         "image: cannot load ", false},
        {"LoadSoundFile", [](const std::string& p) { return LoadSoundFile(p, 0) != nullptr; }, "cannot load sound ",
         false},
        {"PreloadSoundFile",
         [](const std::string& p) {
             PreloadSoundFile(p);
             return LoadSoundFile(p, 0) != nullptr;
         },
         "cannot load sound ", false},
        {"LoadFontFile", [](const std::string& p) { return LoadFontFile(p, 16, FONT_SMOOTH) != nullptr; },
         "font: cannot load ", false},
        {"OpenFileForReading", [](const std::string& p) { return OpenFileForReading(p) != nullptr; }, "cannot load ",
         true},
        {"OpenStreamForReading", [](const std::string& p) { return OpenStreamForReading(p) != nullptr; },
         "cannot load ", true},
    };

    for (const Loader& loader : loaders) {
        for (const Node& node : nodes) {
            SCOPED_TRACE(std::string(loader.name) + " of " + node.name);
            const std::string path = Path(node.name);
            bool loaded = true;
            const std::string said = PrintedBy([&] { return loader.load(path); }, loaded);
            EXPECT_FALSE(loaded);
            const std::string reason = node.reason.empty() ? std::strerror(ENOENT) : node.reason;
            if (node.reason.empty() && loader.quietWhenMissing)
                EXPECT_EQ(said, "");
            else
                EXPECT_EQ(said, loader.says + ("\"" + path + "\": ") + reason + "\n");
        }
    }
}

}  // namespace
