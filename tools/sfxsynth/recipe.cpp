/*
 * Turns a recipe's JSON into a Recipe: a list of voices, and a flat list of notes timed in seconds
 * and pitched in hertz. loadRecipe parses the file and gives the root to RecipeReader, which walks
 * it through Field, a value that knows its place and range-checks the numbers taken from it.
 * Instruments are read before the layers or tracks that name them, and become indexes into the
 * voices. An effect makes notes from layers; music settles tempo and loop length first, then
 * repeats each track's pattern over the loop. Both paths end in addNote, whose seeds follow the
 * order of the calls, so reading order is part of the result.
 */
#include "recipe.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/json_file.hpp"

namespace sfxsynth {

namespace {

using nlohmann::json;

// A JSON value with its place in the file, so every complaint can say where it is.
class Field {
 public:
  // Only the place is owned. The JSON value and the file name are held by reference, so the parsed
  // root and the recipe's file string must outlive each Field made from them.
  Field(const json& value, std::string place, const std::string& file)
      : value_(value), place_(std::move(place)), file_(file) {}

  // Gives messages such as "a.json: layers[2].gain: expected a number ...". The root has an empty
  // place, which is left out along with its colon.
  [[noreturn]] void fail(const std::string& problem) const {
    throw RecipeError(file_ + ": " + (place_.empty() ? std::string() : place_ + ": ") + problem);
  }

  const std::string& place() const { return place_; }
  const json& value() const { return value_; }
  // False for a value that is not an object, but true for a key whose value is null, so a null is
  // refused by the type check and does not select the fallback.
  bool has(const char* key) const { return value_.contains(key); }

  Field at(const char* key) const {
    if (!has(key)) fail("missing field '" + std::string(key) + "'");
    return Field(value_.at(key), place_.empty() ? key : place_ + "." + key, file_);
  }
  // The index must be below arraySize, which callers ask first; that call also reports a value
  // that is not an array.
  Field item(std::size_t index) const {
    return Field(value_.at(index), place_ + "[" + std::to_string(index) + "]", file_);
  }

  // Checks that this is an object holding only the listed keys ("about" is always allowed: a note for
  // readers), as the game's own content is checked.
  void expectObject(std::initializer_list<std::string_view> allowed) const {
    std::vector<std::string_view> fields(allowed);
    fields.push_back("about");
    try {
      engine::json_fields::checkObject(value_, file_ + (place_.empty() ? "" : ": " + place_), "a recipe part",
                                       fields);
    } catch (const engine::ContentError& e) {
      // Rethrown as the type fail uses, so an unknown key and a bad value reach the caller as the
      // same kind of error.
      throw RecipeError(e.what());
    }
  }
  std::size_t arraySize() const {
    if (!value_.is_array()) fail("expected an array, got " + shown());
    return value_.size();
  }

  double number(double low, double high) const {
    if (!value_.is_number()) fail("expected a number, got " + shown());
    double n = value_.get<double>();
    // Both bounds are allowed. The test is negated so that a NaN, for which every comparison is
    // false, would fail as well.
    if (!(n >= low && n <= high))
      fail("expected a number from " + fmt(low) + " to " + fmt(high) + ", got " + shown());
    return n;
  }
  // The fallback is not checked against the range. Some callers rely on that and pass 0 where a
  // written value must be larger, so 0 means "not given".
  double numberOr(const char* key, double fallback, double low, double high) const {
    return has(key) ? at(key).number(low, high) : fallback;
  }
  int integer(int low, int high) const {
    // A number written with a fraction, even 4.0, is refused here.
    if (!value_.is_number_integer()) fail("expected a whole number, got " + shown());
    // Compared in 64 bits before narrowing, so 5000000000 is reported as out of range and not
    // wrapped into an int.
    auto n = value_.get<std::int64_t>();
    if (n < low || n > high)
      fail("expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", got " +
           shown());
    return static_cast<int>(n);
  }
  int integerOr(const char* key, int fallback, int low, int high) const {
    return has(key) ? at(key).integer(low, high) : fallback;
  }
  std::string text() const {
    if (!value_.is_string()) fail("expected a string, got " + shown());
    return value_.get<std::string>();
  }
  // One of `choices`, returned as its index.
  int choice(std::initializer_list<std::string_view> choices) const {
    // The position in the list is the result, and callers cast it to enums or compare it with 1,
    // so reordering the words at a call changes what a recipe means.
    std::string word = text();
    int index = 0;
    std::string list;
    for (std::string_view c : choices) {
      if (word == c) return index;
      list += (index++ ? ", " : "") + std::string(c);
    }
    fail("expected one of " + list + ", got " + shown());
  }

  static std::string fmt(double n) {
    // A stream prints 0.25 as "0.25", where std::to_string would give "0.250000".
    std::ostringstream out;
    out << n;
    return out.str();
  }

 private:
  std::string shown() const { return engine::json_fields::quote(value_); }

  const json& value_;
  std::string place_;
  const std::string& file_;
};

// The caller must look at ok and not at the result, since a refused text such as "-1" still
// returns its number. Velocities are parsed with it too, so "3/4" gives 0.75 in either use.
double parseLength(const std::string& text, bool& ok) {
  // Beats as a decimal ("1.5") or a fraction ("3/4").
  ok = false;
  std::size_t slash = text.find('/');
  try {
    std::size_t used = 0;
    if (slash == std::string::npos) {
      double n = std::stod(text, &used);
      // Comparing the count of characters used with the size refuses trailing text: "1.5x" uses 3
      // of 4.
      ok = used == text.size() && n > 0;
      return n;
    }
    std::string top = text.substr(0, slash), bottom = text.substr(slash + 1);
    double a = std::stod(top, &used);
    if (used != top.size()) return 0;
    double b = std::stod(bottom, &used);
    if (used != bottom.size() || b <= 0) return 0;
    ok = a > 0;
    return a / b;
  } catch (const std::exception&) {
    // std::stod throws on text without a number and on one out of range; ok is still false at this
    // point.
    return 0;
  }
}

class RecipeReader {
 public:
  explicit RecipeReader(Recipe& recipe) : recipe_(recipe) {}

  void read(const Field& root) {
    root.expectObject({"kind", "sampleRate", "channels", "format", "peak", "gain", "seed", "echo",
                       "instruments", "layers", "tail", "tempo", "beatsPerBar", "bars", "tracks"});
    // The kind comes first because the default channel count and the set of permitted fields
    // depend on it.
    recipe_.music = root.at("kind").choice({"effect", "music"}) == 1;
    // Must be known before any voice or pitch is read, because nyquistLimit derives the highest
    // accepted frequency from it.
    recipe_.sampleRate = root.integerOr("sampleRate", 44100, 8000, 96000);
    recipe_.channels = root.integerOr("channels", recipe_.music ? 2 : 1, 1, 2);
    recipe_.floatSamples = root.has("format") && root.at("format").choice({"pcm16", "float"}) == 1;
    recipe_.peak = root.numberOr("peak", 0.0, 0.01, 1.0);
    recipe_.gain = root.numberOr("gain", 1.0, 0.0, 16.0);
    recipe_.seed = static_cast<std::uint64_t>(root.integerOr("seed", 1, 0, 1 << 30));
    if (root.has("instruments")) readInstruments(root.at("instruments"));
    if (recipe_.music) {
      // expectObject accepted the keys of both kinds, so those of the wrong kind are turned down
      // here with a message that says why.
      for (const char* key : {"layers", "tail"})
        if (root.has(key)) root.at(key).fail("music has tracks, not '" + std::string(key) + "'");
      readMusic(root);
    } else {
      for (const char* key : {"tracks", "tempo", "beatsPerBar", "bars"})
        if (root.has(key)) root.at(key).fail("an effect has layers, not '" + std::string(key) + "'");
      recipe_.tail = root.numberOr("tail", 0.0, 0.0, 10.0);
      Field layers = root.at("layers");
      if (layers.arraySize() == 0) layers.fail("an effect needs at least one layer");
      for (std::size_t i = 0; i < layers.arraySize(); ++i)
        readLayer(layers.item(i));
    }
    // Comes after the music is read, because a delay in beats needs the tempo.
    if (root.has("echo")) readEcho(root.at("echo"));
  }

 private:
  // Stays a little under half the sample rate, the highest frequency samples can carry: 19845 Hz
  // at 44100, where half would be 22050.
  double nyquistLimit() const { return 0.45 * recipe_.sampleRate; }

  void readInstruments(const Field& field) {
    if (!field.value().is_object()) field.fail("expected an object of named voices");
    for (const auto& entry : field.value().items()) {
      // The keys here are free names, so expectObject cannot be used and the note for readers has
      // to be skipped by hand.
      if (entry.key() == "about") continue;
      Field voice(entry.value(), field.place() + "." + entry.key(), recipe_.file);
      instruments_[entry.key()] = readVoice(voice, entry.key());
    }
  }

  // Appends the voice and returns its index, which stays valid while the vector grows. The name is
  // the instrument's key or, for a voice written in place, the place of its layer or track.
  int readVoice(const Field& field, const std::string& name) {
    field.expectObject({"osc", "env", "sweep", "vibrato", "filter", "gain"});
    Voice voice;
    voice.name = name;
    voice.gain = field.numberOr("gain", 1.0, 0.0, 16.0);
    Field oscs = field.at("osc");
    if (oscs.arraySize() == 0) oscs.fail("a voice needs at least one oscillator");
    for (std::size_t i = 0; i < oscs.arraySize(); ++i) {
      Field o = oscs.item(i);
      o.expectObject({"wave", "ratio", "detune", "gain", "decay", "width"});
      Oscillator osc;
      // The index is cast straight to Wave, so these words must keep the order of the enum's
      // values.
      osc.wave = static_cast<Wave>(o.at("wave").choice({"sine", "square", "saw", "triangle", "noise"}));
      osc.ratio = o.numberOr("ratio", 1.0, 0.01, 64.0);
      osc.detuneCents = o.numberOr("detune", 0.0, -1200.0, 1200.0);
      osc.gain = o.numberOr("gain", 1.0, 0.0, 16.0);
      osc.decay = o.numberOr("decay", 0.0, 0.0, 60.0);
      osc.width = o.numberOr("width", 0.5, 0.05, 0.95);
      voice.oscillators.push_back(osc);
    }
    if (field.has("env")) {
      Field e = field.at("env");
      e.expectObject({"attack", "decay", "sustain", "release"});
      // Fields left out keep the values a fresh Voice starts with, as does the whole envelope when
      // there is no "env".
      voice.envelope.attack = e.numberOr("attack", voice.envelope.attack, 0.0, 30.0);
      voice.envelope.decay = e.numberOr("decay", voice.envelope.decay, 0.0, 30.0);
      voice.envelope.sustain = e.numberOr("sustain", voice.envelope.sustain, 0.0, 1.0);
      voice.envelope.release = e.numberOr("release", voice.envelope.release, 0.001, 30.0);
    }
    if (field.has("sweep")) {
      Field s = field.at("sweep");
      s.expectObject({"semitones", "time"});
      voice.sweep.semitones = s.at("semitones").number(-96.0, 96.0);
      voice.sweep.time = s.at("time").number(0.001, 30.0);
    }
    if (field.has("vibrato")) {
      Field v = field.at("vibrato");
      v.expectObject({"rate", "depth", "delay"});
      voice.vibrato.rate = v.at("rate").number(0.01, 50.0);
      voice.vibrato.depthCents = v.at("depth").number(0.0, 1200.0);
      voice.vibrato.delay = v.numberOr("delay", 0.0, 0.0, 30.0);
    }
    if (field.has("filter")) {
      Field filters = field.at("filter");
      // A single filter may be written without the array; in an array the filters keep their
      // order.
      if (filters.value().is_array()) {
        for (std::size_t i = 0; i < filters.arraySize(); ++i)
          voice.filters.push_back(readFilter(filters.item(i)));
      } else {
        voice.filters.push_back(readFilter(filters));
      }
    }
    recipe_.voices.push_back(std::move(voice));
    return static_cast<int>(recipe_.voices.size()) - 1;
  }

  Filter readFilter(const Field& f) const {
    f.expectObject({"type", "cutoff", "cutoffEnd", "q", "sweepTime"});
    Filter filter;
    // Offset by one: "lowpass" has index 0 and becomes 1, so no recipe word yields the enum's
    // value 0.
    filter.type = static_cast<FilterType>(1 + f.at("type").choice({"lowpass", "highpass", "bandpass"}));
    filter.cutoff = f.at("cutoff").number(20.0, nyquistLimit());
    // The fallback 0 lies below the lowest value that can be written, so it marks an end cutoff
    // that was not given; sweepTime works the same way.
    filter.cutoffEnd = f.numberOr("cutoffEnd", 0.0, 20.0, nyquistLimit());
    filter.q = f.numberOr("q", 0.707, 0.1, 30.0);
    filter.sweepTime = f.numberOr("sweepTime", 0.0, 0.001, 30.0);
    return filter;
  }

  // The voice a layer or track plays: a named instrument or one written in place.
  int voiceOf(const Field& field) {
    // The two are equal when both fields are present or both are absent, and each case is an
    // error.
    if (field.has("instrument") == field.has("voice"))
      field.fail("give exactly one of 'instrument' or 'voice'");
    if (field.has("voice")) return readVoice(field.at("voice"), field.place());
    Field name = field.at("instrument");
    auto it = instruments_.find(name.text());
    if (it == instruments_.end()) name.fail("no instrument named '" + name.text() + "' in 'instruments'");
    return it->second;
  }

  bool onlyNoise(int voice) const {
    const auto& oscs = recipe_.voices[static_cast<std::size_t>(voice)].oscillators;
    // all_of is true for an empty list, but readVoice has already refused a voice without
    // oscillators.
    return std::all_of(oscs.begin(), oscs.end(), [](const Oscillator& o) { return o.wave == Wave::Noise; });
  }

  double pitchOf(const Field& field, int voice) const {
    if (field.has("note") && field.has("freq")) field.fail("give 'note' or 'freq', not both");
    if (field.has("freq")) return field.at("freq").number(1.0, nyquistLimit());
    if (field.has("note")) {
      Field note = field.at("note");
      double hz = 0;
      if (!noteFrequency(note.text(), hz))
        note.fail("'" + note.text() + "' is not a note name such as A4 or C#5");
      return hz;
    }
    if (!onlyNoise(voice)) field.fail("a pitched voice needs 'note' or 'freq'");
    // Noise needs no pitch, but the note still carries a frequency; readSteps uses the same 440.
    return 440.0;
  }

  void readLayer(const Field& field) {
    field.expectObject(
        {"instrument", "voice", "at", "length", "note", "freq", "gain", "pan", "echo", "repeat"});
    int voice = voiceOf(field);
    Note note;
    note.voice = voice;
    note.start = field.numberOr("at", 0.0, 0.0, 30.0);
    note.hold = field.at("length").number(0.0, 30.0);
    note.frequency = pitchOf(field, voice);
    note.gain = field.numberOr("gain", 1.0, 0.0, 16.0);
    note.pan = field.numberOr("pan", 0.0, -1.0, 1.0);
    note.echoSend = field.numberOr("echo", 1.0, 0.0, 1.0);
    if (!field.has("repeat")) {
      addNote(note);
      return;
    }
    Field r = field.at("repeat");
    r.expectObject({"count", "every", "jitter", "gainStep", "gainJitter", "pitchStep", "pitchJitter"});
    int count = r.at("count").integer(1, 400);
    double every = r.at("every").number(0.001, 10.0);
    double jitter = r.numberOr("jitter", 0.0, 0.0, 10.0);
    double gainStep = r.numberOr("gainStep", 1.0, 0.0, 4.0);
    double gainJitter = r.numberOr("gainJitter", 0.0, 0.0, 1.0);
    double pitchStep = r.numberOr("pitchStep", 0.0, -24.0, 24.0);
    double pitchJitter = r.numberOr("pitchJitter", 0.0, 0.0, 24.0);
    // The number of notes so far goes into the state, so two repeating layers draw different
    // jitter. With seed 1 and no notes yet it is 7919 + 0 + 1 = 7920. A note added earlier in the
    // recipe therefore changes the jitter of later layers.
    std::uint64_t state = recipe_.seed * 7919u + recipe_.notes.size() + 1;
    auto unit = [&state] {  // deterministic -1..1, the same on every machine
      // Unsigned arithmetic wraps modulo 2^64 by definition. The shift keeps the top 53 bits,
      // which a double holds exactly, so the division gives 0 up to but not including 1, then
      // stretched to -1..1.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    };
    // Each repeat draws three numbers, for start, gain and pitch in that order, even when a jitter
    // is 0. Turning one jitter on thus leaves the others' values as they were.
    for (int i = 0; i < count; ++i) {
      Note n = note;
      // Jitter can move an early repeat before the sound's beginning; it is held at 0.
      n.start = std::max(0.0, note.start + i * every + jitter * unit());
      // Gain jitter only makes a repeat softer: the factor runs from 1 down to 1 - gainJitter, so
      // 0.4 with a draw of 0 gives 0.8.
      n.gain = note.gain * std::pow(gainStep, i) * (1.0 - gainJitter * 0.5 * (unit() + 1.0));
      // Steps are in semitones, twelve to a doubling: repeat 3 with a pitchStep of 2 is 6
      // semitones up, about 1.414 times the frequency.
      n.frequency = note.frequency * std::pow(2.0, (i * pitchStep + pitchJitter * unit()) / 12.0);
      // Checked for each repeat, since a rising pitchStep can pass the limit after a valid first
      // note.
      if (n.frequency > nyquistLimit())
        r.fail("repeat " + std::to_string(i) + " rises above the audible range");
      addNote(n);
    }
  }

  void readMusic(const Field& root) {
    tempo_ = root.at("tempo").number(30.0, 300.0);
    beatsPerBar_ = root.integerOr("beatsPerBar", 4, 1, 16);
    int bars = root.at("bars").integer(1, 128);
    // For example 8 bars of 4 beats make 32 beats, which last 16 seconds at tempo 120.
    loopBeats_ = static_cast<double>(bars * beatsPerBar_);
    recipe_.loopSeconds = loopBeats_ * secondsPerBeat();
    // The separate ranges alone would admit 128 bars of 16 beats at tempo 30, which is 4096
    // seconds.
    if (recipe_.loopSeconds > 120.0) root.at("bars").fail("the loop would last more than 120 seconds");
    Field tracks = root.at("tracks");
    if (tracks.arraySize() == 0) tracks.fail("music needs at least one track");
    for (std::size_t i = 0; i < tracks.arraySize(); ++i)
      readTrack(tracks.item(i));
  }

  // Meaningful only once readMusic has set the tempo; readEcho refuses beats in an effect for that
  // reason.
  double secondsPerBeat() const { return 60.0 / tempo_; }

  void readTrack(const Field& field) {
    field.expectObject({"instrument", "voice", "notes", "steps", "gain", "pan", "echo", "gate", "transpose",
                        "stepBeats", "note", "length"});
    if (field.has("notes") == field.has("steps")) field.fail("give exactly one of 'notes' or 'steps'");
    Track track;
    track.voice = voiceOf(field);
    track.gain = field.numberOr("gain", 1.0, 0.0, 16.0);
    track.pan = field.numberOr("pan", 0.0, -1.0, 1.0);
    track.echoSend = field.numberOr("echo", 1.0, 0.0, 1.0);
    track.gate = field.numberOr("gate", 0.85, 0.05, 1.0);
    track.transpose = field.numberOr("transpose", 0.0, -48.0, 48.0);
    std::vector<Note> pattern;
    double beats = 0;
    if (field.has("notes")) {
      for (const char* key : {"stepBeats", "note", "length"})
        if (field.has(key)) field.at(key).fail("only step tracks take '" + std::string(key) + "'");
      beats = readNotes(field.at("notes"), track, pattern);
    } else {
      if (field.has("gate")) field.at("gate").fail("step tracks set 'length' instead");
      beats = readSteps(field, track, pattern);
    }
    // The pattern must fill the loop a whole number of times: 8 beats in a loop of 32 give 4. The
    // tolerance absorbs rounding from lengths such as 1/3. The second test catches a pattern so
    // long that the ratio is almost 0, which the first would take for whole.
    double repeats = loopBeats_ / beats;
    if (std::abs(repeats - std::round(repeats)) > 1e-6 || repeats < 1.0 - 1e-9)
      field.fail("its pattern lasts " + Field::fmt(beats) + " beats, which does not divide the loop's " +
                 Field::fmt(loopBeats_) + " beats");
    // Rounded and not truncated, or a ratio of 3.9999999 would lose its last round.
    for (int r = 0; r < static_cast<int>(std::lround(repeats)); ++r)
      for (Note note : pattern) {
        // The loop variable is a copy, so each round shifts the unshifted pattern: round 2 of 8
        // beats at tempo 120 starts 8 seconds in.
        note.start += r * beats * secondsPerBeat();
        addNote(note);
      }
  }

  // Settings of a whole track, copied into each of its notes. Transpose is in semitones; gate is
  // the share of a written length that is held, and only readNotes uses it.
  struct Track {
    int voice = 0;
    double gain = 1, pan = 0, echoSend = 1, gate = 0.85, transpose = 0;
  };

  // Tokens "E5:1", "C4+E4+G4:2@0.7" (a chord, softer), "r:1/2" (a rest) and "|" (a bar line, checked).
  double readNotes(const Field& field, const Track& track, std::vector<Note>& out) {
    std::string text;
    // Strings of an array are joined with a space, so a token cannot run over from one to the
    // next, and tokens are numbered across all of them.
    if (field.value().is_array()) {
      for (std::size_t i = 0; i < field.arraySize(); ++i)
        text += field.item(i).text() + " ";
    } else {
      text = field.text();
    }
    std::istringstream tokens(text);
    std::string token;
    double beat = 0;
    int index = 0;
    while (tokens >> token) {
      ++index;
      // Does not return, because fail throws; the code after each call relies on the check having
      // passed.
      auto bad = [&](const std::string& why) {
        field.fail("token " + std::to_string(index) + " \"" + token + "\": " + why);
      };
      if (token == "|") {
        // With 4 beats to a bar, a line at beat 8 gives 2 and passes, while one at beat 7 gives
        // 1.75 and fails.
        double bar = beat / beatsPerBar_;
        if (std::abs(bar - std::round(bar)) > 1e-6)
          bad("bar line at beat " + Field::fmt(beat) + ", not at the end of a bar");
        continue;
      }
      std::size_t colon = token.find(':');
      if (colon == std::string::npos) bad("expected NOTE:BEATS, e.g. E5:1");
      std::string pitches = token.substr(0, colon), rest = token.substr(colon + 1);
      double velocity = 1.0;
      // The velocity is cut off first, so that only the length is left to parse.
      if (std::size_t at = rest.find('@'); at != std::string::npos) {
        bool ok = false;
        velocity = parseLength(rest.substr(at + 1), ok);
        if (!ok || velocity > 2.0) bad("velocity after '@' must be a number above 0 and at most 2");
        rest = rest.substr(0, at);
      }
      bool ok = false;
      double length = parseLength(rest, ok);
      if (!ok) bad("'" + rest + "' is not a length in beats such as 1, 0.5 or 3/4");
      if (pitches != "r") {
        std::size_t from = 0;
        // The bound includes the size so that "C4+" yields an empty last name, which noteFrequency
        // refuses; an empty pitch part fails likewise.
        while (from <= pitches.size()) {
          std::size_t plus = pitches.find('+', from);
          std::string name =
              pitches.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
          double hz = 0;
          if (!noteFrequency(name, hz)) bad("'" + name + "' is not a note name such as A4 or C#5");
          Note note;
          note.voice = track.voice;
          note.start = beat * secondsPerBeat();
          // Only the sounding part is shortened: one beat at tempo 120 with gate 0.85 is held
          // 0.425 seconds, and the next token still starts a full beat later.
          note.hold = length * track.gate * secondsPerBeat();
          note.frequency = hz * std::pow(2.0, track.transpose / 12.0);
          note.gain = track.gain * velocity;
          note.pan = track.pan;
          note.echoSend = track.echoSend;
          // Checked after transposing, which can lift a valid written note over the limit.
          if (note.frequency > nyquistLimit()) bad("the note is above the audible range");
          out.push_back(note);
          if (plus == std::string::npos) break;
          from = plus + 1;
        }
      }
      // Advances once per token, after all the notes of a chord have taken the same start; a rest
      // does nothing else.
      beat += length;
    }
    // Empty text or bar lines alone end at beat 0, and readTrack divides by this result.
    if (beat <= 0) field.fail("no notes");
    return beat;
  }

  // A grid of steps: 'x' a hit, 'o' a soft hit, '.' a rest; '|' and spaces only help reading.
  double readSteps(const Field& field, const Track& track, std::vector<Note>& out) {
    Field steps = field.at("steps");
    double stepBeats = field.numberOr("stepBeats", 0.25, 1.0 / 64.0, 16.0);
    // Unless a length is given, a hit is held for half its step, so 0.125 beats on the default
    // grid.
    double hold = field.numberOr("length", stepBeats * 0.5, 0.0, 16.0);
    double hz = 440.0;
    if (field.has("note")) {
      Field note = field.at("note");
      if (!noteFrequency(note.text(), hz))
        note.fail("'" + note.text() + "' is not a note name such as A4 or C#5");
    } else if (!onlyNoise(track.voice)) {
      field.fail("a pitched step voice needs 'note'");
    }
    int count = 0;
    for (char c : steps.text()) {
      if (c == ' ' || c == '|') continue;
      if (c != 'x' && c != 'o' && c != '.')
        steps.fail(std::string("step '") + c + "' is not x (hit), o (soft hit) or . (rest)");
      if (c != '.') {
        Note note;
        note.voice = track.voice;
        // Worked out from the step's number and not added up, so rounding does not build up along
        // the grid.
        note.start = count * stepBeats * secondsPerBeat();
        note.hold = hold * secondsPerBeat();
        note.frequency = hz * std::pow(2.0, track.transpose / 12.0);
        note.gain = track.gain * (c == 'x' ? 1.0 : 0.55);
        note.pan = track.pan;
        note.echoSend = track.echoSend;
        out.push_back(note);
      }
      // Rests count as well, since they hold their place in the pattern and add to its length.
      ++count;
    }
    if (count == 0) steps.fail("no steps");
    return count * stepBeats;
  }

  void readEcho(const Field& field) {
    field.expectObject({"delay", "delayBeats", "feedback", "mix"});
    if (field.has("delay") == field.has("delayBeats"))
      field.fail("give exactly one of 'delay' or 'delayBeats'");
    if (field.has("delayBeats") && !recipe_.music) field.at("delayBeats").fail("only music has beats");
    // Stored in seconds either way: 0.75 beats at tempo 120 become 0.375.
    recipe_.echo.delay = field.has("delay")
                             ? field.at("delay").number(0.001, 5.0)
                             : field.at("delayBeats").number(1.0 / 64.0, 16.0) * secondsPerBeat();
    recipe_.echo.feedback = field.numberOr("feedback", 0.3, 0.0, 0.9);
    recipe_.echo.mix = field.at("mix").number(0.0, 1.0);
  }

  void addNote(Note note) {
    // The seed depends on the note's index, so notes differ from one another yet come out the same
    // on each run. With recipe seed 1, the third note gets 1000003 + 2 = 1000005. Inserting a note
    // shifts the seeds of those after it.
    note.seed = recipe_.seed * 1000003u + recipe_.notes.size();
    recipe_.notes.push_back(note);
  }

  Recipe& recipe_;
  std::map<std::string, int> instruments_;
  double tempo_ = 120.0;
  int beatsPerBar_ = 4;
  // Set by readMusic before any track is read; each pattern's length is checked against it.
  double loopBeats_ = 0;
};

}  // namespace

bool noteFrequency(const std::string& name, double& frequency) {
  // Semitones from the A of the same octave. Octaves begin at C, so C to G lie below their A and
  // only B lies above.
  static const std::map<char, int> kSteps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                             {'G', -2}, {'A', 0},  {'B', 2}};
  if (name.size() < 2 || !kSteps.count(name[0])) return false;
  int semitone = kSteps.at(name[0]);
  std::size_t i = 1;
  // At most one accidental is taken. The octave stays that of the letter, so Cb4 is 10 semitones
  // below A4, the same as B3.
  if (name[i] == '#') {
    ++semitone;
    ++i;
  } else if (name[i] == 'b') {
    --semitone;
    ++i;
  }
  // Exactly one digit must be left, so "C#" and "A10" are refused. The length is compared first
  // because the index may already be at the end.
  if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  int octave = name[i] - '0';
  // For C5 this is -9 + 12 = 3 semitones above A4, about 523.25 Hz. The output is written only on
  // success, so callers' starting values survive a refused name.
  frequency = 440.0 * std::pow(2.0, (semitone + 12 * (octave - 4)) / 12.0);
  return true;
}

Recipe loadRecipe(const std::string& path) {
  Recipe recipe;
  // Set before reading starts, because each Field refers to this string for its messages.
  recipe.file = path;
  json root;
  try {
    root = engine::readJsonFile(path);
  } catch (const engine::ContentError& e) {
    throw RecipeError(e.what());
  }
  RecipeReader(recipe).read(Field(root, "", recipe.file));
  return recipe;
}

}  // namespace sfxsynth
