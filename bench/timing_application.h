#pragma once

#include <map>

#include <QApplication>
#include <QEvent>

// Times every event the UI thread delivers while recording is on, so a test can report how long
// the longest animation tick or queued call kept the UI thread busy.
class TimingApplication final : public QApplication {
public:
    using QApplication::QApplication;

    struct Figures {
        long long count = 0;
        double total_ms = 0;
        double max_ms = 0;
    };

    void start_recording();
    std::map<QEvent::Type, Figures> stop_recording();

    bool notify(QObject* receiver, QEvent* event) override;

    static TimingApplication* instance() { return static_cast<TimingApplication*>(QCoreApplication::instance()); }

private:
    bool _recording = false;
    int _depth = 0; // only outermost deliveries: a nested one is part of its caller's time
    std::map<QEvent::Type, Figures> _figures;
};
