/*
 * Keeps the stored side of the pads: reads options and pad rows at start, opens each pad's file,
 * and writes every edit back before signalling it. Cart data and playback state sit in two
 * parallel arrays indexed by slot, which the firing code shares. Loading a file opens it here and
 * hands the reading to the worker; the resulting priming waits on the pad until the next press
 * takes it. Edits that replace or empty a pad stop it first, so that the music is given back while
 * the pad still counts as playing.
 */
#include "carts/CartBank.h"

#include "audio/graph/DecodeAhead.h"
#include "audio/graph/FileSource.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "audio/graph/PrimedSource.h"
#include "core/Database.h"
#include "core/JSONStore.h"
#include "core/StationDefaults.h"
#include "playout/PlayoutEngine.h"
#include "playout/PreparedSource.h"

#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

namespace quorvane {

namespace {
const QString kOptionsFile = QStringLiteral("cartOptions");
// Integer division gives 33 ms, slightly more than 30 checks a second.
constexpr int kEndCheckMs = 1000 / 30;

bool validSlot(int slot)
{
    return slot >= 0 && slot < CartBank::kPadCount;
}
} // namespace

CartBank::CartBank(PlayoutEngine& host, Database& db, QObject* parent)
    : QObject(parent), m_host(host), m_db(db)
{
    m_endCheck.setInterval(kEndCheckMs);
    m_endCheck.setTimerType(Qt::PreciseTimer);
    connect(&m_endCheck, &QTimer::timeout, this, &CartBank::checkEnds);
    loadOptions();
    // The pads must exist and carry their ids before loadPads(), which fills them in place and
    // passes cart.id on to attachFile().
    m_carts.resize(kPadCount);
    for (int slot = 0; slot < kPadCount; ++slot)
        m_carts[size_t(slot)].id = slot;
    loadPads();
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == settings::cartPage.key())
            Q_EMIT pageChanged();
    });
}

int CartBank::page() const
{
    // The last page is 144 / 12 - 1 = 11, so a stored 15 reads as 11 and a stored -2 as 0.
    return std::clamp(settings::cartPage.read(), 0, kPadCount / kPageSize - 1);
}

void CartBank::setPage(int page)
{
    settings::cartPage.write(page);
}

CartBank::~CartBank()
{
    for (int slot = 0; slot < kPadCount; ++slot) {
        dropPriming(slot);
        // The engine would go on stepping a fade of a bank that is gone.
        if (Pad& pad = m_pads[size_t(slot)]; pad.node)
            m_host.cancelCartFade(*pad.node);
    }
}

void CartBank::loadOptions()
{
    const auto decode = [](const QJsonValue& stored) -> std::optional<std::map<int, CartOptions>> {
        if (!stored.isObject())
            return std::nullopt;
        std::map<int, CartOptions> loaded;
        const QJsonObject object = stored.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool isNumber = false;
            const int slot = it.key().toInt(&isNumber);
            const auto options =
                it.value().isObject() ? CartOptions::fromJson(it.value().toObject()) : std::nullopt;
            // One member that does not read makes the whole file untrustworthy.
            if (!isNumber || !options)
                return std::nullopt;
            loaded[slot] = *options;
        }
        return loaded;
    };
    // A rejected or absent file leaves the map empty, which gives every pad the default options.
    m_padOptions = JSONStore::loadDecoded(kOptionsFile, decode).value_or(std::map<int, CartOptions>{});
}

void CartBank::saveOptions()
{
    QJsonObject object;
    for (const auto& [slot, options] : m_padOptions)
        object.insert(QString::number(slot), options.toJson());
    JSONStore::save(object, kOptionsFile);
}

void CartBank::loadPads()
{
    struct Row {
        int64_t slot;
        QString name, path;
        int64_t color;
    };
    const auto rows = m_db.query("SELECT slot, name, path, color FROM carts", {}, [](const DBRow& r) {
        return Row{r.int64(0), r.text(1), r.text(2), r.int64(3)};
    });
    for (const Row& row : rows) {
        // The second test catches what the narrowing hides: slot 4294967301 becomes 5 as a 32-bit
        // int and would otherwise pass as pad 5.
        if (!validSlot(int(row.slot)) || row.slot != int(row.slot))
            continue;
        Cart& cart = m_carts[size_t(row.slot)];
        cart.name = row.name;
        cart.path = row.path;
        cart.color = int(row.color);
        // The result is ignored on purpose of the pad's state: with an unreadable file it keeps
        // its name and path, and a press then reports the file as missing.
        attachFile(cart.id, cart.path);
    }
}

CartOptions CartBank::options(int slot) const
{
    const auto it = m_padOptions.find(slot);
    return it == m_padOptions.end() ? CartOptions{} : it->second;
}

bool CartBank::attachFile(int slot, const QString& path)
{
    Pad& pad = m_pads[size_t(slot)];
    // Cleared first, so that each early return below leaves the pad without a file.
    pad.hasFile = false;
    dropPriming(slot);
    if (path.isEmpty())
        return false;
    if (!pad.node) {
        // A pad's node stays on the cart bus for the life of the bank and is reused.
        pad.node = m_host.stationBuses().graph().add<audio::PlayerNode>();
        m_host.stationBuses().graph().connect(pad.node, m_host.stationBuses().cartBus());
    }
    // Opened here, so an unreadable file is known at once; read on the worker.
    auto file = audio::FileSource::open(path.toStdString(), pad.node->sampleRate(), pad.node->channels());
    if (!file)
        return false;
    const int64_t frames = audio::DecodeAhead::prerollFrames(pad.node->sampleRate());
    // The frame count is captured by value because the lambda runs on the worker after this method
    // may have returned.
    pad.priming = PreparedSource::start(m_primer, std::move(file), [frames](PreparedSource::Source source) {
        return audio::PrimedSource::prime(std::move(source), 0, frames);
    });
    pad.hasFile = true;
    return true;
}

void CartBank::dropPriming(int slot)
{
    // The exchange empties the pad's pointer before the drop, so a second call finds nothing to
    // do.
    if (auto priming = std::exchange(m_pads[size_t(slot)].priming, nullptr))
        priming->drop();
}

bool CartBank::assign(int slot, const QString& path)
{
    stopCart(slot);
    // On failure nothing is stored: the database row still names the previous file.
    if (!attachFile(slot, path)) {
        m_host.setStatus("Cart: can't read that audio file");
        return false;
    }
    Cart& cart = m_carts[size_t(slot)];
    cart.name = QFileInfo(path).completeBaseName();
    cart.path = path;
    persist(slot);
    Q_EMIT cartChanged(slot);
    return true;
}

void CartBank::setName(int slot, const QString& name)
{
    m_carts[size_t(slot)].name = name;
    persist(slot);
    Q_EMIT cartChanged(slot);
}

void CartBank::persist(int slot)
{
    const Cart& cart = m_carts[size_t(slot)];
    m_db.exec("INSERT OR REPLACE INTO carts(slot, name, path, color) VALUES(?, ?, ?, ?)",
              {int64_t(slot), cart.name, cart.path, int64_t(cart.color)});
}

void CartBank::clear(int slot)
{
    // Must come before the cart is reset: stopCart() calls finish() only while isPlaying is set,
    // and finish() is what releases the music.
    stopCart(slot);
    m_pads[size_t(slot)].hasFile = false;
    dropPriming(slot);
    m_carts[size_t(slot)] = Cart{slot, {}, {}, 0, false};
    m_db.exec("DELETE FROM carts WHERE slot=?", {int64_t(slot)});
    Q_EMIT cartChanged(slot);
}

void CartBank::cycleColor(int slot)
{
    Cart& cart = m_carts[size_t(slot)];
    // Wraps from 5 back to 0.
    cart.color = (cart.color + 1) % kColorCount;
    persist(slot);
    Q_EMIT cartChanged(slot);
}

void CartBank::setOptions(const CartOptions& options, int slot)
{
    // Default options are erased, not stored, which keeps the map to pads that differ.
    if (options.isDefault())
        m_padOptions.erase(slot);
    else
        m_padOptions[slot] = options;
    saveOptions();
    Q_EMIT padOptionsChanged();
}

QString CartBank::displayName(int slot) const
{
    // For two blanks, "Jingle" and one blank, from ends at 2 and to at 8, giving six characters. A
    // name of blanks alone lets from reach to, and the file's name is used.
    const Cart& cart = m_carts[size_t(slot)];
    qsizetype from = 0, to = cart.name.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(cart.name[from]))
        ++from;
    while (to > from && blank(cart.name[to - 1]))
        --to;
    if (to > from)
        return cart.name.mid(from, to - from);
    return cart.path.isEmpty() ? QString() : QFileInfo(cart.path).completeBaseName();
}

} // namespace quorvane
