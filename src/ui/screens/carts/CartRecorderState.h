#pragma once

#include "library/AudioAnalyzer.h"
#include "voice/VoiceFXSettings.h"

#include <QObject>
#include <QString>

#include <optional>

namespace quorvane {

/// The view state of the cart recorder sheet, shared by the sheet and its voice and
/// production sections. Everything here starts anew at each opening of the sheet; only
/// `settings` is replaced once from the voice store. The rules that turn it into what the
/// sheet shows and processes are pure functions, so they can be checked without a sheet.
class CartRecorderState : public QObject {
    Q_OBJECT
public:
    /// The shortest span the trim sliders keep between Start and End, and their smallest range.
    static constexpr double kMinSpan = 0.1;

    struct TrimPoints {
        double start = 0;
        double end = 0;
        bool operator==(const TrimPoints&) const = default;
    };

    using QObject::QObject;

    QString name;
    VoiceFXSettings settings;
    bool loaded = false;
    bool noiseClean = true;
    bool radioVoice = true;
    bool boost = true;
    bool produce = false;
    bool tighten = true;
    double maxPause = 0.8;
    std::optional<QString> processed;
    double length = 0;
    double trimStart = 0;
    double trimEnd = 0;
    QString note;
    /// Counts the runs of processing; only the newest one may show its file.
    quint64 generation = 0;
    /// Jobs still on the sheet's worker (processing, auto-trim, the audition's and the save's
    /// trims); Audition, Auto-trim and Save wait for them.
    int working = 0;
    /// A Save is trimming; Record waits for it.
    bool saving = false;

    /// The settings processing uses: `settings` with the voice chain on and the parts whose
    /// key is off switched out.
    VoiceFXSettings effective() const { return effective(settings, noiseClean, radioVoice, boost); }
    static VoiceFXSettings effective(VoiceFXSettings settings, bool noiseClean, bool radioVoice, bool boost);

    /// The silence threshold for auto-trim from the stored setting: 0 (unset) means -50 dB.
    static double thresholdDB(double setting);
    /// Trim points from the silence analysis of a file `length` seconds long: a little lead
    /// before the sound and a little tail after it, inside the file; the whole file when the
    /// analysis found nothing.
    static TrimPoints autoTrim(const std::optional<AudioAnalyzer::Times>& times, double length);
    /// Keeps Start at least kMinSpan before End (and not below 0).
    static double clampedStart(double start, double end);
    /// Keeps End at least kMinSpan after Start (and not past the length).
    static double clampedEnd(double start, double end, double length);
    /// The sliders' upper bound in seconds.
    static double sliderRange(double length) { return length > kMinSpan ? length : kMinSpan; }

    static QString title(int slot);
    static QString saveTitle(int slot);
    /// Elapsed time as minutes and seconds, cut to whole seconds; minutes do not wrap.
    static QString elapsed(double seconds);
    static QString trimHeader(double start, double end, double length);
    /// The pad's name: `name` as typed, or "Voice <slot + 1>" when it is only blanks and tabs.
    static QString padName(const QString& name, int slot);

Q_SIGNALS:
    void changed();
};

} // namespace quorvane
