// One program per user and display: a second start hands its files (any bytes,
// in order) to the first over the channel, or finds nobody there.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include <unistd.h>

namespace kelvo {
namespace {

QString TestChannel(const char* name) {
    return QStringLiteral("kelvo-test-%1-%2").arg(::getpid()).arg(QString::fromUtf8(name));
}

// The second start runs on a thread of its own, as it would in its own process.
bool HandOverWhileListening(const QString& channel, const std::vector<std::string>& files) {
    std::atomic<bool> done{false};
    bool taken = false;
    std::thread second([&] {
        taken = TSingleInstance::HandOver(channel, files);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    QCoreApplication::processEvents();
    return taken;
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
    EXPECT_FALSE(TSingleInstance::HandOver(TestChannel("empty"), {"/p/a.bmp"}));
}

TEST(SingleInstance, TheChannelIsTheUsersOnTheirDisplay) {
    const QString name = TSingleInstance::ChannelName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("kelvo-%1-").arg(::getuid()))) << name.toStdString();
    EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
}

}  // namespace
}  // namespace kelvo
