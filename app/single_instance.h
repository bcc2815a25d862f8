// One Kelvo per user and display: a program started while another runs hands
// its files to the running one (converted there as a drop) and ends; without
// files it only brings the running window forward. Both ends speak only to a
// program of their own user (app/hand_over_place.h holds where and who).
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
    enum class TOutcome {
        Taken,        // the running program took the files
        NobodyThere,  // no program answers on the channel
        OtherUser,    // a program of another user answers: it is told nothing
    };

    // Files (possibly none) for the program running on the channel (a socket's
    // full path), as a drop.
    static TOutcome HandOver(const QString& channel, const std::vector<std::string>& files);

    explicit TSingleInstance(QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Starts answering on the channel; false when another program answers
    // there. Connections from programs of other users are dropped unread.
    bool Listen(const QString& channel);

    // The files of each program that handed over; empty when it named none.
    std::function<void(const std::vector<std::string>& files)> OnFilesHandedOver;

private:
    void Accept();

    QLocalServer* server_;
};

}  // namespace kelvo
