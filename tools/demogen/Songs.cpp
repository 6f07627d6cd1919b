/*
 * Composes and renders the demo songs from a table of styles and a seeded random generator.
 * renderSong() hands a style to a SongRenderer, which draws its drums and melodies first, lays out
 * the sections in bars, then adds each bar's pad, bass, stabs, drums and lead to a dry mix and a
 * reverb send that span the whole song. The room is added once at the end, and the result is
 * placed after a silent lead-in and faded. masterSong() is a separate step that sets the level of
 * a rendered song in place.
 */
#include "Songs.h"

#include "Harmony.h"
#include "Mastering.h"
#include "Voices.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace quorvane::demo {

// The rows are filled by position, so their order must match the fields of SongStyle. The seed
// does more than vary the melody: its parity also picks the bass instrument in bassNote(). The
// table is built once and lives as long as the program, so references to its rows stay valid.
const std::vector<SongStyle>& songStyles()
{
    // Keys, tempos, grooves and instruments all differ, so that six songs in a row sound
    // like six songs; lengths differ too, so the planner has something to fit.
    static const std::vector<SongStyle> styles = {
        {101,
         118,
         40,
         false,
         {0, 4, 5, 3},
         {3, 4, 0, 5},
         Lead::fmBell,
         Groove::fourOnTheFloor,
         0.8,
         1.6,
         262},
        {202, 94, 45, true, {0, 5, 2, 6}, {5, 6, 0, 0}, Lead::flute, Groove::halfTime, 0.4, 2.4, 276},
        {303, 126, 38, false, {0, 3, 4, 4}, {5, 3, 0, 4}, Lead::squareish, Groove::backbeat, 0.9, 1.2, 248},
        {404, 86, 42, true, {0, 6, 5, 4}, {2, 5, 6, 0}, Lead::pluck, Groove::shuffle, 0.3, 2.8, 284},
        {505, 108, 46, false, {0, 5, 3, 4}, {0, 2, 3, 4}, Lead::brass, Groove::backbeat, 0.6, 1.8, 268},
        {606, 132, 43, true, {0, 3, 6, 4}, {5, 6, 2, 4}, Lead::organ, Groove::fourOnTheFloor, 0.7, 1.4, 256},
    };
    return styles;
}

namespace {

enum class Part { intro, verse, chorus, bridge, outro };

/// One melody note on the 16th-note grid of a two-bar motif: start, length and the step
/// above the bar's chord root in scale degrees.
struct MotifNote {
    // 0 to 31; steps 16 to 31 belong to the second bar.
    int step;
    // In 16ths, cut so that the note ends within the motif.
    int length;
    int degree;
};
using Motif = std::vector<MotifNote>;

/// Renders one song bar by bar. Every sound is rendered once per pitch and length and mixed
/// from the cache, so a four-minute song costs a few seconds.
class SongRenderer {
public:
    // The beat is rounded to whole frames and the bar is four such beats, so bars join without
    // gaps: at 44.1 kHz and 118 bpm a beat is 22424 frames and a bar 89696. The random draws here
    // come before those in playDrums(), so a changed hat pattern leaves the melodies as they were,
    // while an extra draw here would change them.
    explicit SongRenderer(const SongStyle& style)
        : m_style(style), m_random(style.seed), m_beat(int64_t(std::llround(kRate * 60.0 / style.bpm))),
          m_bar(4 * m_beat)
    {
        m_kick = voice::kick(120 + 30 * m_random.unit(), 42 + 8 * m_random.unit());
        m_snare = voice::snare(style.seed + 1);
        m_hat = voice::hat(style.seed + 2, false);
        m_openHat = voice::hat(style.seed + 3, true);
        m_crash = voice::crash(style.seed + 4);
        // The arguments are the chance of a note at each position and the lowest and highest
        // degree. The chorus is the densest, the bridge the sparsest and highest.
        m_motifs[Part::verse] = makeMotif(0.45, 0, 4);
        m_motifs[Part::chorus] = makeMotif(0.7, 2, 7);
        m_motifs[Part::bridge] = makeMotif(0.3, 4, 9);
    }

    Stereo render()
    {
        const std::vector<Part> bars = arrangement();
        const int64_t body = int64_t(bars.size()) * m_bar;
        // Both buffers end with the last bar, so notes and room that ring beyond it are dropped;
        // the fade has reached zero by then.
        m_dry = Stereo(body);
        m_send = Stereo(body);
        for (size_t i = 0; i < bars.size(); ++i) {
            // Neighbouring bars of the same part count as one section, even where the cycle in
            // arrangement() put two entries together.
            const bool sectionStart = i == 0 || bars[i] != bars[i - 1];
            playBar(int(i), bars[i], sectionStart, i + 1 == bars.size());
        }
        m_dry.mix(mastering::reverb(m_send, audio::ReverbFactoryPreset::mediumHall, m_style.roomSeconds), 0,
                  0.4f);

        // The lead-in and tail are never written to, so they stay digital silence.
        Stereo song(framesOf(kSongLeadIn) + body + framesOf(kSongTail));
        song.mix(m_dry, framesOf(kSongLeadIn));
        mastering::fadeOut(song, framesOf(kSongLeadIn) + body, kSongFade);
        return song;
    }

private:
    /// Intro, verses and choruses with a bridge, and an outro, in whole phrases of 8 bars
    /// near the length aimed at.
    std::vector<Part> arrangement() const
    {
        const double barSeconds = double(m_bar) / kRate;
        // At 118 bpm a bar lasts about 2.03 s, so 262 s is 128.8 bars, or 16.1 phrases, rounded to
        // 16 phrases and 128 bars. The minimum of 24 leaves one phrase between intro and outro.
        const int total = std::max(24, int(std::lround(m_style.seconds / barSeconds / 8)) * 8);
        std::vector<Part> bars(8, Part::intro);
        const std::pair<Part, int> cycle[] = {{Part::verse, 16},  {Part::chorus, 16}, {Part::verse, 16},
                                              {Part::chorus, 16}, {Part::bridge, 8},  {Part::chorus, 16},
                                              {Part::verse, 8},   {Part::chorus, 16}};
        // Fills up to the outro's 8 bars, cutting the last section to fit. One cycle is 112 bars:
        // a song of 120 bars needs only 104 and halves its last chorus, while one of 144 needs 128
        // and starts over with a verse. Every section stays a multiple of 8 bars.
        for (size_t i = 0; int(bars.size()) < total - 8; ++i) {
            const auto [part, length] = cycle[i % std::size(cycle)];
            bars.insert(bars.end(), size_t(std::min(length, total - 8 - int(bars.size()))), part);
        }
        bars.insert(bars.end(), 8, Part::outro);
        return bars;
    }

    // Walks 32 steps, drawing a length each time and then deciding whether it is a note or a rest.
    // Lengths are even, so notes start only on eighths. At the start of each half bar the length
    // can reach 8 steps, elsewhere 4.
    Motif makeMotif(double density, int lowest, int highest)
    {
        Motif motif;
        for (int step = 0; step < 32;) {
            const int length = 2 * (1 + m_random.below(step % 8 == 0 ? 4 : 2));
            if (m_random.unit() < density) {
                // Mostly chord tones (0, 2, 4 above the root), now and then a step between.
                static const int tones[] = {0, 2, 4, 7, 4, 2, 1, 3, 5};
                // Clamping shapes the part: with a lowest degree of 4, the bridge turns the tones
                // 0 to 3 into 4, so it mostly stays on that note.
                const int degree = std::clamp(tones[m_random.below(int(std::size(tones)))], lowest, highest);
                motif.push_back({step, std::min(length, 32 - step), degree});
            }
            step += length;
        }
        // A motif of nothing but rests gets one half-bar note, so no section is left without a
        // melody.
        if (motif.empty())
            motif.push_back({0, 8, lowest});
        return motif;
    }

    // Intro and bridge share the verse's chords, the outro the chorus's. The bar counts from the
    // start of the song, yet each section opens on its first chord, because sections are multiples
    // of 8 bars and the progressions have 4 chords. The list must not be empty.
    int chordDegree(Part part, int bar) const
    {
        const std::vector<int>& chords =
            part == Part::chorus || part == Part::outro ? m_style.chorus : m_style.verse;
        return chords[size_t(bar) % chords.size()];
    }

    // With a major key on 40, degree 4 in octave 2 is 40 + 24 + 7 = 71. Bass plays in octave 0,
    // pad and stabs in 2, the lead in 3.
    int note(int degree, int octave) const
    {
        return m_style.keyRoot + 12 * octave + scaleStep(m_style.minor, degree);
    }

    // The key must hold everything that varies within a song, since make() runs only on the first
    // request. Each instrument needs its own number: 0 pad, 1 bass, 2 lead, 3 stabs. The length is
    // in whole frames, so equal notes compare equal. The returned reference survives later
    // insertions, as std::map does not move its elements.
    template <typename Make> const Mono& cached(int instrument, int pitch, int64_t length, Make make)
    {
        auto& slot = m_cache[{instrument, pitch, length}];
        if (slot.empty())
            slot = make();
        return slot;
    }

    const Mono& padNote(int pitch, double held)
    {
        return cached(0, pitch, framesOf(held), [&] {
            // A brighter pad has a flatter tilt. At 0.8 the tilt is 1.24 and the second harmonic
            // 0.42; at 0.3 it is 1.84 and 0.28.
            const double tilt = 2.2 - 1.2 * m_style.padBrightness;
            std::vector<float> harmonics;
            for (int h = 1; h <= 8; ++h)
                harmonics.push_back(float(1 / std::pow(h, tilt)));
            return voice::additive(midiHz(pitch), held, harmonics, {0.35, 0.6, 0.75, 0.9}, 14);
        });
    }

    const Mono& bassNote(int pitch, double held)
    {
        return cached(1, pitch, framesOf(held), [&] {
            // Songs with an even seed get a plucked bass, the others an FM one. The pitch goes
            // into the pluck's seed, so each note has its own.
            if (m_style.seed % 2 == 0)
                return voice::pluck(midiHz(pitch), held + 0.15, 0.25, m_style.seed * 31 + uint64_t(pitch));
            return voice::fm(midiHz(pitch), held, 1, 1.3, 0.12, {0.004, 0.15, 0.65, 0.06});
        });
    }

    const Mono& leadNote(int pitch, double held)
    {
        return cached(2, pitch, framesOf(held), [&]() -> Mono {
            const double hz = midiHz(pitch);
            switch (m_style.lead) {
            case Lead::fmBell:
                return voice::fm(hz, held, 3.5, 2.6, 0.12, {0.002, 0.5, 0.25, 0.5});
            case Lead::squareish:
                // Only odd harmonics, at about 1/n, as in a square wave.
                return voice::additive(hz, held, {1, 0, 0.33f, 0, 0.2f, 0, 0.14f, 0, 0.11f},
                                       {0.01, 0.1, 0.8, 0.15}, 6, 5, 12);
            case Lead::pluck:
                return voice::pluck(hz, held + 0.8, 0.75, m_style.seed * 17 + uint64_t(pitch));
            case Lead::brass:
                return voice::fm(hz, held, 1, 2.4, 0.35, {0.04, 0.2, 0.75, 0.15});
            case Lead::flute:
                return voice::additive(hz, held, {1, 0.25f, 0.1f, 0.05f}, {0.06, 0.1, 0.85, 0.2}, 0, 5.5, 16);
            case Lead::organ:
                return voice::additive(hz, held, {1, 0.9f, 0, 0.6f, 0, 0.35f, 0, 0.25f},
                                       {0.005, 0.05, 0.9, 0.08});
            }
            return {};
        });
    }

    const Mono& stabNote(int pitch)
    {
        // Stabs have one fixed length, so the length in the key is just 0.
        return cached(3, pitch, 0, [&] {
            return voice::pluck(midiHz(pitch), 0.9, 0.55, m_style.seed * 7 + uint64_t(pitch));
        });
    }

    // The send is a share of the dry gain: a gain of 0.2 with a send of 0.4 reaches the room at
    // 0.08. Bass and kick pass 0 and stay dry.
    void both(const Mono& sound, int64_t at, float gain, float pan, float send)
    {
        m_dry.mix(sound, at, gain, pan);
        if (send > 0)
            m_send.mix(sound, at, gain * send, pan);
    }

    int64_t stepFrame(int bar, int step) const
    {
        int64_t at = int64_t(bar) * m_bar + int64_t(step) * m_beat / 4;
        // Moves the second 16th from 1/4 to 1/3 of a beat, which is two thirds of its eighth: a
        // triplet swing. Bass, stabs and lead use even steps only, so in practice just the hats on
        // steps 3, 7, 11 and 15 move.
        if (m_style.groove == Groove::shuffle && step % 2 == 1)
            at += m_beat / 12; // the off-16ths lean late
        return at;
    }

    void playBar(int bar, Part part, bool sectionStart, bool last)
    {
        // Adding 2, 4 and so on to this degree stays within the key, so pad, stabs and lead follow
        // the chord without knowing whether it is major or minor.
        const int degree = chordDegree(part, bar);
        const double barSeconds = double(m_bar) / kRate;
        const int64_t at = int64_t(bar) * m_bar;

        // The pad: the chord held over the bar, a little louder in the chorus.
        const float padGain = part == Part::chorus ? 0.14f : part == Part::bridge ? 0.16f : 0.11f;
        const float pans[] = {-0.4f, 0.0f, 0.4f};
        for (int i = 0; i < 3; ++i)
            both(padNote(note(degree + 2 * i, 2), last ? barSeconds * 0.98 : barSeconds), at, padGain,
                 pans[i], 0.6f);

        // The intro builds up: four bars of pad and light drums, then bass and stabs join.
        if (part != Part::intro || bar >= 4)
            playBass(bar, part, degree);
        if (part == Part::verse || part == Part::chorus || part == Part::outro ||
            (part == Part::intro && bar >= 4))
            playStabs(bar, degree, part == Part::chorus ? 0.13f : 0.1f);
        playDrums(bar, part, sectionStart);

        const bool lead = part == Part::verse || part == Part::chorus || part == Part::bridge;
        if (lead) {
            const Motif& motif = m_motifs.at(part);
            // Even bars play the first half of the motif, odd bars the second. A note that starts
            // in the first half and runs over keeps the pitch of its own bar's chord.
            const int half = (bar % 2) * 16;
            for (const MotifNote& n : motif) {
                if (n.step < half || n.step >= half + 16)
                    continue;
                // Every fourth bar answers the phrase a step higher.
                const int lift = bar % 4 == 3 ? 1 : 0;
                // Held for nine tenths of its length, so repeated notes stay apart: 4 steps at 118
                // bpm are 0.51 s, held for 0.46 s.
                const double held = double(n.length) * barSeconds / 16 * 0.9;
                both(leadNote(note(degree + n.degree + lift, 3), held), stepFrame(bar, n.step - half),
                     part == Part::verse ? 0.2f : 0.26f, 0.15f, 0.4f);
            }
        }
    }

    void playBass(int bar, Part part, int degree)
    {
        const double beatSeconds = double(m_beat) / kRate;
        const int root = note(degree, 0);
        if (part == Part::bridge) {
            both(bassNote(root, beatSeconds * 3.8), int64_t(bar) * m_bar, 0.5f, 0, 0);
            return;
        }
        // Eighths on the root with a jump to the octave or the fifth on the off-beats.
        for (int step = 0; step < 16; step += 2) {
            const bool off = step % 4 == 2;
            // Steps 6 and 14 jump an octave, 2 and 10 a fifth, counted in semitones rather than
            // scale degrees. Half time stays on the root.
            const int pitch = off && m_style.groove != Groove::halfTime
                                  ? (step == 6 || step == 14 ? root + 12 : root + 7)
                                  : root;
            both(bassNote(pitch, beatSeconds * 0.45), stepFrame(bar, step), off ? 0.38f : 0.5f, 0, 0);
        }
    }

    void playStabs(int bar, int degree, float gain)
    {
        // An arpeggio of the chord on the off-beat eighths, back and forth across the stereo.
        int i = 0;
        // Plays steps 2, 6, 10 and 14 with chord degrees 0, 2, 4 and 0 again.
        for (int step = 2; step < 16; step += 4, ++i)
            both(stabNote(note(degree + 2 * (i % 3), 2)), stepFrame(bar, step), gain, i % 2 ? 0.55f : -0.55f,
                 0.5f);
    }

    void playDrums(int bar, Part part, bool sectionStart)
    {
        if (sectionStart && bar > 0)
            both(m_crash, stepFrame(bar, 0), 0.22f, 0.3f, 0.3f);
        // One character per 16th, x for a hit. These are the defaults and each groove replaces
        // only what differs; a pattern must keep 16 characters, as the loop below reads them all.
        const char* kick = "x...x...x...x...";
        const char* snare = "....x.......x...";
        const char* hats = "x.x.x.x.x.x.x.x.";
        switch (m_style.groove) {
        case Groove::fourOnTheFloor:
            hats = "..x...x...x...x.";
            break;
        case Groove::backbeat:
            kick = "x.....x.x.......";
            hats = "xxxxxxxxxxxxxxxx";
            break;
        case Groove::halfTime:
            kick = "x.........x.....";
            snare = "........x.......";
            break;
        case Groove::shuffle:
            kick = "x.....x...x.....";
            hats = "x.xxx.xxx.xxx.xx";
            break;
        }
        const bool light = part == Part::intro && bar < 4;
        const bool bridge = part == Part::bridge;
        // The song opens on the pad alone for a beat: a soft onset that the encoder cannot smear
        // into the silence before it, so the sound starts exactly where the silence ends.
        for (int step = bar == 0 ? 4 : 0; step < 16; ++step) {
            const int64_t at = stepFrame(bar, step);
            const float accent = step % 4 == 0 ? 1.0f : 0.7f;
            // The bridge has hats only. The first four bars keep the kicks that fall on steps 0
            // and 8 and leave out the snare.
            if (kick[step] == 'x' && !bridge && (!light || step % 8 == 0))
                both(m_kick, at, 0.85f, 0, 0);
            if (snare[step] == 'x' && !light && !bridge)
                both(m_snare, at, 0.5f, -0.1f, 0.35f);
            if (hats[step] == 'x')
                both(m_hat, at, 0.16f * accent * (0.85f + 0.3f * float(m_random.unit())), 0.35f, 0.1f);
        }
        // On the last eighth of every second bar, leading into the next pair.
        if (part == Part::chorus && bar % 2 == 1)
            both(m_openHat, stepFrame(bar, 14), 0.12f, 0.35f, 0.2f);
    }

    // Only a reference, so the style must outlive the renderer.
    const SongStyle& m_style;
    Random m_random;
    // Must stay declared before m_bar, which is computed from it during construction.
    const int64_t m_beat;
    const int64_t m_bar;
    Stereo m_dry, m_send;
    Mono m_kick, m_snare, m_hat, m_openHat, m_crash;
    std::map<Part, Motif> m_motifs;
    std::map<std::tuple<int, int, int64_t>, Mono> m_cache;
};

} // namespace

// A new renderer for each call starts again from the seed, so no random state or cached sound
// carries over between songs.
Stereo renderSong(const SongStyle& style)
{
    return SongRenderer(style).render();
}

void masterSong(Stereo& song, double ceilingDB)
{
    // The RMS covers the whole song with its silent ends and fade, so the music itself sits
    // slightly above the target.
    mastering::loudness(song, kSongRmsDB, ceilingDB);
}

} // namespace quorvane::demo
