/*
 * Picks the first sink in the caller's order of preference that can play without reaching the air,
 * and words the reasons when there is none. choose() puts each present candidate through usable(),
 * which gives back the sink itself or one member of a combined sink. refusalMessage() puts the
 * same list through refusal(), which makes the same tests in the same order but answers in text.
 * The two must change together, or the message no longer matches the choice. Nothing is kept
 * between calls.
 */
#include "carts/PrivateOutput.h"

#include <QStringList>

#include <algorithm>

namespace quorvane::PrivateOutput {

namespace {

const QString kAdvice =
    QStringLiteral(" Pick a monitor output in Studio (next to the Monitor button) or use a "
                   "combined output of a virtual sink and your headphones.");

/// Why a candidate yields nothing, in a clause naming it; empty when it yields a device.
QString refusal(uint32_t candidate, std::optional<uint32_t> program, const std::vector<Device>& devices)
{
    const Device* device = audio::SinkList::find(devices, candidate);
    const QString name = device ? QString::fromStdString(device->name) : QString();
    // An absent program never equals a candidate, so without one this test refuses nothing and the
    // later ones decide.
    if (candidate == program)
        return QStringLiteral("\u201C%1\u201D is the on-air output").arg(name);
    if (!device)
        return QStringLiteral("an output chosen for it is gone");
    if (audio::SinkList::isVirtual(*device))
        return QStringLiteral("\u201C%1\u201D is a virtual output, so what plays there can reach the air")
            .arg(name);
    // A sink without members is used as it is and needs at least one channel: 2 channels give an
    // empty reason, 0 channels the sentence.
    if (device->members.empty())
        return device->channels > 0 ? QString()
                                    : QStringLiteral("\u201C%1\u201D has no output channels").arg(name);
    if (audio::SinkList::split(*device, devices, program))
        return {};
    // The split failed, and a virtual member tells which of two causes to name. A member id that
    // is not in the list counts as not virtual.
    const bool hasAir = std::any_of(device->members.begin(), device->members.end(), [&devices](uint32_t id) {
        const Device* member = audio::SinkList::find(devices, id);
        return member && audio::SinkList::isVirtual(*member);
    });
    return hasAir
               ? QStringLiteral("\u201C%1\u201D has no part of its own beside the air").arg(name)
               : QStringLiteral("\u201C%1\u201D combines devices with no virtual one, so it can't keep the "
                                "air apart")
                     .arg(name);
}

/// What a candidate yields: itself, a member of it, or nothing.
std::optional<uint32_t> usable(uint32_t candidate, std::optional<uint32_t> program,
                               const std::vector<Device>& devices)
{
    if (candidate == program)
        return std::nullopt;
    const Device* device = audio::SinkList::find(devices, candidate);
    if (!device || audio::SinkList::isVirtual(*device))
        return std::nullopt;
    if (device->members.empty())
        return device->channels > 0 ? std::optional(candidate) : std::nullopt;
    // A combined sink is answered with its listener part, not its own id, because sound sent to
    // the whole would also reach its virtual member.
    const auto parts = audio::SinkList::split(*device, devices, program);
    return parts ? std::optional(parts->listener) : std::nullopt;
}

} // namespace

std::optional<uint32_t> choose(const std::vector<std::optional<uint32_t>>& candidates,
                               std::optional<uint32_t> program, const std::vector<Device>& devices)
{
    for (const auto& candidate : candidates)
        if (candidate)
            if (const auto device = usable(*candidate, program, devices))
                return device;
    return std::nullopt;
}

QString refusalMessage(const std::vector<std::optional<uint32_t>>& candidates,
                       std::optional<uint32_t> program, const std::vector<Device>& devices)
{
    QStringList reasons;
    bool onlyTheAir = true;
    // Ids already dealt with, so candidates 5, 5, 7 give at most two reasons.
    std::vector<uint32_t> told;
    for (const auto& candidate : candidates) {
        if (!candidate || std::find(told.begin(), told.end(), *candidate) != told.end())
            continue;
        told.push_back(*candidate);
        // One id other than the program's turns this false for good. With no candidate present it
        // stays true and the short sentence is used.
        onlyTheAir = onlyTheAir && *candidate == program;
        if (const QString why = refusal(*candidate, program, devices); !why.isEmpty())
            reasons << why;
    }
    if (onlyTheAir || reasons.isEmpty())
        return QStringLiteral("No private output: your headphones are also the on-air output.") + kAdvice;
    return QStringLiteral("No private output: ") + reasons.join(QStringLiteral("; ")) + QLatin1Char('.') +
           kAdvice;
}

} // namespace quorvane::PrivateOutput
