#pragma once
#include "platform/UserInterface.h"

#include <QList>
#include <QStringList>

#include <functional>

// A user interface for tests: records every message and progress step, answers questions from a queue.
class RecordingUserInterface : public UserInterface
{
public:
    RecordingUserInterface() { SetUi(this); }
    ~RecordingUserInterface() override { SetUi(nullptr); }

    int ShowMessage(const QString& message, int type, const QString&, const QString&, bool) override
    {
        messages << message;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return type == YesNo ? No : Yes;
    }
    void SetBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    void ProcessEvents() override
    {
        ++eventsRun;
        if (onEvents)
            onEvents(); // what a window's event handler might do then
    }
    void ProgressShow(const QString& caption, int max) override
    {
        progressCaption = caption;
        progressMax = max;
        progressSteps = 0;
    }
    void ProgressStep() override { ++progressSteps; }
    void ProgressClose() override { progressClosed = true; }
    bool CancelRequested() override
    {
        ++cancelAsked;
        return cancel;
    }
    bool VerifyPassword(const StoredPassword& stored) override
    {
        passwordAskedFor = stored;
        ++passwordAsked;
        return passwordAccepted;
    }

    QStringList messages;
    QList<int> answers;
    int busyDepth = 0;
    int eventsRun = 0;
    QString progressCaption;
    int progressMax = -1;
    int progressSteps = 0;
    bool progressClosed = false;
    int passwordAsked = 0;
    StoredPassword passwordAskedFor;
    bool passwordAccepted = true;
    bool cancel = false; // the Cancel button is pressed
    int cancelAsked = 0;
    std::function<void()> onEvents;
};
