// One Kelvo per user and display: a program started while another runs hands
// its files to the running one (converted there as a drop) and ends; without
// files it only brings the running window forward.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;

namespace kelvo {

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // The channel's name for this user on this display.
    static QString ChannelName();

    // Files (possibly none) for the running program, as a drop: true when it
    // took them, false when no program runs on the channel.
    static bool HandOver(const QString& channel, const std::vector<std::string>& files);

    explicit TSingleInstance(QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Starts answering on the channel; false when another program answers there.
    bool Listen(const QString& channel);

    // The files of each program that handed over; empty when it named none.
    std::function<void(const std::vector<std::string>& files)> OnFilesHandedOver;

private:
    void Accept();

    QLocalServer* server_;
};

}  // namespace kelvo
