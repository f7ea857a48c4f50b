/*
 * Answers alerts, file requests and colour picks from queues filled beforehand, recording each
 * request first, so one that finds its queue empty is recorded too.
 */
#include "fakeseams.h"

int FakeAlerts::show(const seams::Alert &a)
{
    shown << a;
    if (answers.empty())
        return a.defaultButton;
    const int r = answers.front();
    answers.pop_front();
    return r;
}

QString FakeFiles::openFile(const seams::FileRequest &r)
{
    requests << r;
    if (answers.empty())
        return QString();
    const QString p = answers.front();
    answers.pop_front();
    return p;
}

QString FakeFiles::saveFile(const seams::FileRequest &r)
{
    // Open and save draw on one queue, so answers must be queued in call order.
    return openFile(r);
}

bool FakeColorPicker::pick(QColor &colour, const QString &prompt, QWidget *parent)
{
    requests << Request{colour, prompt, parent};
    if (answers.empty())
        return false;
    const std::optional<QColor> answer = answers.front();
    answers.pop_front();
    // A queued nullopt is used up and leaves colour untouched.
    if (!answer)
        return false;
    colour = *answer;
    return true;
}
