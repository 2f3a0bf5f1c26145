#pragma once

#include <QObject>
#include <initializer_list>
#include <memory>

class QSocketNotifier;

namespace brimlet {

// Turns the termination signals into a Qt signal on the main thread: the
// handler only writes to a pipe, the main loop reads it and reports.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(std::initializer_list<int> signals, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void signalReceived(int signal);

private:
    void readPipe();
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brimlet
