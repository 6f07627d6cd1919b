#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

namespace quorvane {

class CartBank;

/// How the pads take files: straight, or cleaned of dead air first on a worker thread. Each
/// pad has a load generation that every load, clear and rename moves on, so a clean that
/// finishes after the operator's newer choice for that pad changes nothing (its cleaned file
/// simply stays in the recordings folder). A pad is renamed and stored again only after the
/// bank took the file. The station owns one loader beside the bank, so a clean reaches its pad
/// whichever screen shows when it finishes (the cart wall comes and goes with the tabs and
/// skins). Main thread; the cleaning runs on the global pool.
class CartLoader : public QObject {
    Q_OBJECT
public:
    /// What cleans a file: the dead-air clean of the trimming utilities by default; returns
    /// the file to load.
    using Cleaner = std::function<QString(const QString& path, const QString& name)>;

    explicit CartLoader(CartBank& bank, QObject* parent = nullptr);

    void setCleaner(Cleaner cleaner) { m_clean = std::move(cleaner); }

    /// Whether a file the operator picks for a pad is cleaned of dead air first (the
    /// "cart.cleanLoaded" setting; anything but a Boolean reads as on).
    bool cleanOnLoad() const;
    void setCleanOnLoad(bool on);

    /// The file as it is, named after itself.
    void load(int slot, const QString& path);
    /// The file cleaned of dead air (as chosen when the clean fails), then named: with
    /// `keepName` the pad's name at the time of the call, else the file's own name.
    void loadClean(int slot, const QString& path, bool keepName);
    void rename(int slot, const QString& name);
    void clear(int slot);

Q_SIGNALS:
    /// A clean came back and was put on the pad (or was dropped as stale).
    void cleanFinished(int slot);
    void cleanOnLoadChanged();

private:
    int bump(int slot);
    void finishClean(int slot, int generation, const QString& path, const QString& name);

    CartBank& m_bank;
    Cleaner m_clean;
    std::array<int, 144> m_generation{};
};

} // namespace quorvane
