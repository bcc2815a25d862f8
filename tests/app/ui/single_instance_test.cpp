// One program per user and display: a second start hands its files (any bytes,
// in order) to the first over the channel, or finds nobody there. The channel
// is the user's alone: its folder is private, and neither end speaks to a
// program of another user.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include <grp.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/hand_over_place.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace kelvo {
namespace {

QString TestChannel(const char* name) {
    return QStringLiteral("kelvo-test-%1-%2").arg(::getpid()).arg(QString::fromUtf8(name));
}

using TOutcome = TSingleInstance::TOutcome;

// Runs `body` on a thread of its own, as another process would, while this
// one answers on its channel.
template <typename T>
T WhileListening(const std::function<T()>& body) {
    std::atomic<bool> done{false};
    T result{};
    std::thread second([&] {
        result = body();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    QCoreApplication::processEvents();
    return result;
}

bool HandOverWhileListening(const QString& channel, const std::vector<std::string>& files) {
    return WhileListening<TOutcome>([&] { return TSingleInstance::HandOver(channel, files); }) ==
           TOutcome::Taken;
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheFirst) {
    const QString channel = TestChannel("files");
    TSingleInstance first;
    std::vector<std::vector<std::string>> received;
    first.OnFilesHandedOver = [&](const std::vector<std::string>& files) {
        received.push_back(files);
    };
    ASSERT_TRUE(first.Listen(channel));
    // A second program cannot take the channel while the first holds it.
    TSingleInstance rival;
    EXPECT_FALSE(rival.Listen(channel));

    const std::vector<std::string> files = {"/p/写真 a.BMP", "/p/\x83\x65\x83\x58.bmp", "/p/b.bmp"};
    EXPECT_TRUE(HandOverWhileListening(channel, files));
    EXPECT_TRUE(HandOverWhileListening(channel, {}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], files);
    EXPECT_TRUE(received[1].empty());  // only brings the window forward
}

TEST(SingleInstance, NobodyOnTheChannelTakesNothing) {
    EXPECT_EQ(TSingleInstance::HandOver(TestChannel("empty"), {"/p/a.bmp"}), TOutcome::NobodyThere);
}

namespace fs = std::filesystem;

std::string PlaceProblem(const THandOverPlace& place) {
    return place.Refusal.empty() ? "usable at " + place.Socket : place.Refusal;
}

TEST(HandOverPlace, APrivateFolderOfOurOwnWhereNoRuntimeFolderIsSet) {
    const test::TempDir parent;
    const std::string own = parent.File("kelvo-" + std::to_string(::geteuid()));
    // Made private whatever the umask lets through.
    const mode_t umask = ::umask(0);
    const THandOverPlace made = HandOverPlace(nullptr, parent.Path().string(), ":0");
    ::umask(umask);
    EXPECT_EQ(made.Socket, own + "/kelvo-_0") << made.Refusal;
    struct stat status {};
    ASSERT_EQ(::lstat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // Found again by the next start, and one channel per display in it.
    EXPECT_EQ(HandOverPlace("", parent.Path().string(), "wayland-1").Socket,
              own + "/kelvo-wayland_1");
    // A private runtime folder is used as it is.
    const std::string runtime = parent.File("runtime");
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    EXPECT_EQ(HandOverPlace(runtime.c_str(), parent.File("unused"), ":0").Socket,
              runtime + "/kelvo-_0");
    EXPECT_FALSE(fs::exists(parent.File("unused")));
}

TEST(HandOverPlace, AFolderThatIsNotTheUsersAloneIsNeverUsed) {
    // What another user (or a mistake) may have left where the folder goes.
    struct Plant {
        const char* what;
        std::function<void(const std::string& place, const std::string& elsewhere)> make;
        std::string_view reason;
        bool needsRoot = false;
    };
    const std::vector<Plant> plants = {
        {"a plain file", [](const std::string& p, const std::string&) { std::ofstream(p) << "x"; },
         msg::FolderIsNoFolder},
        {"a link to a private folder",
         [](const std::string& p, const std::string& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, p);
         },
         msg::FolderIsLink},
        {"a folder others may enter",
         [](const std::string& p, const std::string&) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::all);
         },
         msg::FolderNotPrivate},
        {"a folder of another user",
         [](const std::string& p, const std::string&) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::owner_all);
             ASSERT_EQ(::chown(p.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
         },
         msg::FolderOfOtherUser, true},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        if (plant.needsRoot && ::geteuid() != 0) {
            std::cout << "not root: " << plant.what << " is not tried\n";
            continue;
        }
        // Where no runtime folder is set: the planted folder of our own name.
        const test::TempDir parent;
        const std::string own = parent.File("kelvo-" + std::to_string(::geteuid()));
        plant.make(own, parent.File("elsewhere"));
        const THandOverPlace fallback = HandOverPlace(nullptr, parent.Path().string(), ":0");
        EXPECT_TRUE(fallback.Socket.empty()) << PlaceProblem(fallback);
        EXPECT_NE(fallback.Refusal.find(own), std::string::npos) << fallback.Refusal;
        EXPECT_NE(fallback.Refusal.find(plant.reason), std::string::npos) << fallback.Refusal;
        // The same as the runtime folder.
        const THandOverPlace runtime = HandOverPlace(own.c_str(), parent.File("unused"), ":0");
        EXPECT_TRUE(runtime.Socket.empty()) << PlaceProblem(runtime);
        EXPECT_NE(runtime.Refusal.find(plant.reason), std::string::npos) << runtime.Refusal;
        EXPECT_FALSE(fs::exists(parent.File("unused")));
    }
}

// A socket listening at `path` for a child process running as `uid`, handed
// back over a socket pair: it keeps the child's credentials after it ended.
int ListenerOf(uid_t uid, const std::string& path) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
                             ::setresuid(uid, uid, uid) == 0;
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (!dropped || server < 0 ||
            ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(server, 8) != 0)
            ::_exit(1);
        char byte = 'L';
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &server, sizeof server);
        ::_exit(::sendmsg(pair[1], &message, 0) == 1 ? 0 : 1);
    }
    ::close(pair[1]);
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    int server = -1;
    if (::recvmsg(pair[0], &message, 0) == 1) {
        if (const cmsghdr* header = CMSG_FIRSTHDR(&message))
            std::memcpy(&server, CMSG_DATA(header), sizeof server);
    }
    ::close(pair[0]);
    ::waitpid(child, nullptr, 0);
    return server;
}

TEST(SingleInstance, AListenerOfAnotherUserIsToldNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    const test::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string path = dir.File("channel");
    const int listener = ListenerOf(test::kUnprivilegedId, path);
    ASSERT_GE(listener, 0);
    // The kernel keeps a listener's own credentials, taken when it listened.
    ASSERT_EQ(PeerUser(listener), test::kUnprivilegedId);

    EXPECT_EQ(TSingleInstance::HandOver(QFile::decodeName(path.c_str()), {"/home/v/secret.bmp"}),
              TOutcome::OtherUser);
    // The connection was made; not a byte came through it.
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    ASSERT_GE(client, 0);
    EXPECT_EQ(PeerUser(client), ::geteuid());
    char buffer[256];
    EXPECT_LE(::read(client, buffer, sizeof buffer), 0);
    ::close(client);
    ::close(listener);
}

TEST(SingleInstance, TheRunningProgramDropsAClientOfAnotherUserUnread) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    const test::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string path = dir.File("channel");
    TSingleInstance first;
    std::vector<std::vector<std::string>> received;
    first.OnFilesHandedOver = [&](const std::vector<std::string>& files) {
        received.push_back(files);
    };
    ASSERT_TRUE(first.Listen(QFile::decodeName(path.c_str())));
    // As if its folder had let the other user in.
    fs::permissions(path, fs::perms::all);

    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint32{1} << QByteArray("/tmp/planted.bmp");
    const std::string outcome = WhileListening<std::string>([&] {
        return test::RunUnprivileged([&]() -> std::string {
            const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                return "no connection";
            if (::write(client, message.constData(), message.size()) != message.size())
                return "not written";
            // Until the running program has closed its end.
            char buffer[64];
            while (::read(client, buffer, sizeof buffer) > 0) {
            }
            ::close(client);
            return "";
        });
    });
    EXPECT_EQ(outcome, "");
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty()) << received.front().front();
    // The channel still serves its own user.
    EXPECT_TRUE(HandOverWhileListening(QFile::decodeName(path.c_str()), {"/p/a.bmp"}));
    EXPECT_EQ(received.size(), 1u);
}

}  // namespace
}  // namespace kelvo
