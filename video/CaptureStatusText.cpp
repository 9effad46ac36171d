// The capture status pane's texts, in the formats the program has always shown.
#include "video/CaptureStatusText.h"

#include "platform/i18n/NumberText.h"
#include "video/TimeLapseSettings.h"

#include <QByteArray>

namespace {

// The formatters below pass their labels to asprintf, whose "%s" takes UTF-8 char data, hence the
// conversion. Each result must outlive the use of its constData(), so it is held in a local or
// used within the same full expression.
QByteArray U(const QString& s)
{
    return s.toUtf8();
}

// One decimal in the user's notation, ready for a "%s" of the formats below.
QByteArray D(double value)
{
    return FormatDecimal(value, 1).toUtf8();
}

} // namespace

QString FormatRecordingStatus(const RecordingStatus& s, const CaptureStatusLabels& l)
{
    // The batch size alone decides the form: with batchNumber 0 the batchIndex is ignored and the
    // plain recording label is used.
    const bool batch = s.batchNumber > 0;
    // "%s: " with the recording label, or "%s: %u/%u; " with the batch label and position.
    const QString head = batch ? QString::asprintf("%s: %u/%u; ", U(l.batchRecord).constData(),
                                                   s.batchIndex, s.batchNumber)
                               : QString::asprintf("%s: ", U(l.record).constData());
    const QByteArray t = U(l.time), f = U(l.frame), fi = U(l.file), fr = U(l.free);
    const uint32_t e = s.elapsed, L = s.timeLimit, n = s.frames, F = s.frameLimit;
    const bool frameLimit = F != 0;
    QString tail;
    // With a time limit the text shows elapsed/limit; without one, the elapsed time alone.
    if (L != 0) {
        QString times;
        // The larger of the two times picks the form for both, so they line up: 75 s of a 3600 s
        // limit reads 00:01:15/01:00:00, and 5 s of 90 s reads 00:05/01:30.
        if (e >= 3600 || L >= 3600)
            times = QString::asprintf("%s=%02u:%02u:%02u/%02u:%02u:%02u", t.constData(), e / 3600,
                                      e / 60 % 60, e % 60, L / 3600, L / 60 % 60, L % 60);
        else if (e > 59 || L > 59)
            times = QString::asprintf("%s=%02u:%02u/%02u:%02u", t.constData(), e / 60, e % 60,
                                      L / 60, L % 60);
        else
            times = QString::asprintf("%s=%02u/%02u", t.constData(), e, L);
        const bool shortTimes = !(e >= 3600 || L >= 3600) && !(e > 59 || L > 59);
        // Only the seconds-only form outside a batch, without a frame limit, ends in its own
        // semicolon. The separator is then left empty, which gives "...=05/30; ...=12;" directly
        // followed by the file label.
        const QString framesPart = frameLimit ? QString::asprintf("; %s=%u/%u", f.constData(), n, F)
                                   : shortTimes && !batch
                                       ? QString::asprintf("; %s=%u;", f.constData(), n)
                                       : QString::asprintf("; %s=%u", f.constData(), n);
        // The short form without a frame limit has always been written without the blank.
        const QString sep =
            framesPart.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral("; ");
        tail = times + framesPart + sep +
               QString::asprintf("%s=%sM; %s=%sG", fi.constData(), D(s.fileMiB).constData(),
                                 fr.constData(), D(s.freeGiB).constData());
    } else {
        // Hours appear only once they are reached: 75 s reads 01:15 and 3661 s reads 01:01:01.
        const QString times = e < 3600
                                  ? QString::asprintf("%s=%02u:%02u", t.constData(), e / 60, e % 60)
                                  : QString::asprintf("%s=%02u:%02u:%02u", t.constData(), e / 3600,
                                                      e / 60 % 60, e % 60);
        // Without any limit, a count of zero is left out outside a batch, so the part stays empty
        // until the first frame. In a batch the zero is shown.
        QString framesPart;
        if (frameLimit)
            framesPart = QString::asprintf("; %s=%u/%u", f.constData(), n, F);
        else if (n != 0 || batch)
            framesPart = QString::asprintf("; %s=%u", f.constData(), n);
        // The separator before the file part is in the format itself here, so an empty frames part
        // still leaves exactly one "; " between time and file.
        tail = times + framesPart +
               QString::asprintf("; %s=%sM; %s=%sG", fi.constData(), D(s.fileMiB).constData(),
                                 fr.constData(), D(s.freeGiB).constData());
    }
    return head + tail;
}

QString FormatBatchWaitStatus(uint32_t done, uint32_t number, uint32_t waited, uint32_t interval,
                              double freeGiB, const CaptureStatusLabels& l)
{
    // A wait that overruns is shown as the full interval, never beyond it: 100 s waited of 90
    // reads 01:30/01:30.
    const uint32_t w = waited < interval ? waited : interval;
    const QByteArray b = U(l.batchRecord), t = U(l.time), fr = U(l.free);
    // The interval alone picks the form, as the capped wait cannot exceed it. There is no hours
    // form; an interval of 5400 s reads 90:00.
    if (interval < 60)
        return QString::asprintf("%s: %u/%u; %s=%02u/%02u; %s=%sG", b.constData(), done, number,
                                 t.constData(), w, interval, fr.constData(),
                                 D(freeGiB).constData());
    return QString::asprintf("%s: %u/%u; %s=%02u:%02u/%02u:%02u; %s=%sG", b.constData(), done,
                             number, t.constData(), w / 60, w % 60, interval / 60, interval % 60,
                             fr.constData(), D(freeGiB).constData());
}

QString FormatTimeLapseStatus(uint32_t taken, int32_t count, const CaptureStatusLabels& l)
{
    const QByteArray a = U(l.autoCapture);
    // The open count is caught before the cast to unsigned below, so it is never printed as a
    // total.
    if (count == TimeLapseOpenCount)
        return QString::asprintf("%s: %u", a.constData(), taken);
    return QString::asprintf("%s: %u/%u", a.constData(), taken, uint32_t(count));
}

QString FormatAviFileStatus(double fileMiB, double freeGiB, const CaptureStatusLabels& l,
                            bool appended)
{
    // Labels are followed by a colon here, not the equals sign of the recording texts. With
    // appended set, the leading "; " lets the result be joined directly behind another status
    // text.
    const QByteArray fi = U(l.file), fr = U(l.free);
    return QString::asprintf(appended ? "; %s: %sM; %s: %sG" : "%s: %sM; %s: %sG",
                             fi.constData(), D(fileMiB).constData(), fr.constData(),
                             D(freeGiB).constData());
}
