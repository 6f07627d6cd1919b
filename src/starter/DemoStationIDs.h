#pragma once

#include "voice/StationIDProduction.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quorvane {

/// The demo station's three spoken station IDs, made during its installation: the speech
/// command speaks three fixed texts into WAV files, and the station-ID production dresses
/// each with the demo's intro sweeper, bed and outro jingle into an AAC file in the demo
/// copy's "Station IDs" folder.
///
/// Thread contract: plain blocking calls that touch no store; run them on a worker thread.
namespace DemoStationIDs {

/// How to run the speech command: the program, and how long one attempt may take before it
/// is killed and counts as failed (a hung synthesiser must not keep the install busy).
struct Speech {
    QString program = QStringLiteral("/usr/bin/espeak-ng");
    std::chrono::milliseconds limit{30000};
};

/// The three texts, in order; the second names the program.
QStringList texts();

/// Speaks `text` into the WAV file `output` (replacing it), with `voice` or the command's
/// default voice. True when the command exited with 0 and wrote more than 4096 bytes (the
/// command also exits with 0 when it could not write).
bool speak(const QString& text, const QString& output, const std::optional<QString>& voice,
           const Speech& speech);

/// Makes the IDs for the demo copy `demoFolder`: each finished ID as "Demo Radio ID n.m4a",
/// or when its production fails the raw speech as "Demo Radio ID n.wav", replacing a file
/// of that name; an ID whose speech fails is skipped. The files made, in text order.
QStringList makeStationIDs(const QString& demoFolder, const Speech& speech = {});

/// The demo production for the demo copy `demoFolder`: its intro sweeper, bed and outro
/// jingle at a new production's levels and times.
StationIDProduction demoProduction(const QString& demoFolder);

} // namespace DemoStationIDs

} // namespace quorvane
