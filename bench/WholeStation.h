#pragma once

#include "core/AppPaths.h"
#include "core/Database.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "ui/toolkit/Rack.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace quorvane::bench {

/// A whole station in a fresh temporary folder for the screens' benchmarks: its output
/// rendered offline so that nothing waits for a sound card, its engine ticking only when
/// told, and its database filled by `seed` before the station opens it.
struct WholeStation {
    test::TempStation folder;
    std::unique_ptr<AppState> state;

    explicit WholeStation(const std::function<void(Database&)>& seed = {})
    {
        UserDefaults::resetStandard();
        Rack::reset();
        const QString path = AppPaths::databasePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (seed) {
            Database db(path);
            seed(db);
        }
        AppState::Options options;
        options.makeOutput = PlayoutEngine::Options::offline().makeOutput;
        options.startEngineTimer = false;
        state = std::make_unique<AppState>(std::move(options));
    }
    ~WholeStation()
    {
        state.reset();
        Rack::reset();
    }
};

} // namespace quorvane::bench
