// voicegen: makes the environment's voice data at build time from the sources in data/ with
// libespeak-ng's Brazilian Portuguese voice: the diphone database with its rules and
// exceptions, the recorded characters and words (normal and fast), touch tones and chimes.
//
//   voicegen DATA_FOLDER OUTPUT_FOLDER
//
// OUTPUT_FOLDER receives letras/ (with rapido/), difones/, telvi-som/ and brevotts/ (the br4
// voice of libmbrola).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "speech/diphone/diphone_index.hpp"
#include "tools/voicegen/br4_voice.hpp"
#include "tools/voicegen/espeak_voice.hpp"
#include "tools/voicegen/signal.hpp"
#include "tools/voicegen/tones.hpp"
#include "tools/voicegen/wave_writer.hpp"

namespace fs = std::filesystem;
using namespace voicegen;

namespace {

// Words-per-minute values handed to EspeakVoice::Speak: every entry of unidades.txt is spoken at
// the unit rate, and each line of gravacoes.txt twice, at the normal rate for letras/ and at the
// fast rate for letras/rapido/.
constexpr int kUnitRate = 240;    // words per minute for the units: short, clear syllables
constexpr int kNormalRate = 170;  // recordings
constexpr int kFastRate = 280;    // recordings in rapido/

// main catches this apart from std::exception, prints its text after "voicegen: " and returns 1.
struct Problem {
  std::string text;
};

// Reads in binary mode and drops one trailing carriage return per line, so files with CRLF endings
// parse like LF ones; an unopenable file throws Problem naming its path.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Problem{path.string() + ": n\xC3\xA3o abre"};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Units use a tight trim (40 samples, about 1.8 ms at 22050 Hz) and RMS levelling to 0.16 with the
// peak capped at 0.9. Recordings keep 220 samples of margin (about 10 ms) and are only peak-scaled
// to 0.8.
std::vector<uint8_t> Process(EspeakVoice& voice, const std::string& input, Input kind, int rate,
                             bool unit) {
  Signal s = FromPcm16(voice.Speak(input, kind, rate));
  // Checked after speaking because HalveRate's filter is built for 22050 Hz input; any other rate
  // would shift both the cutoff and the output rate.
  if (voice.sample_rate() != 22050) throw Problem{"taxa da voz inesperada"};
  s = TrimSilence(s, unit ? 0.03f : 0.02f, unit ? 40 : 220);
  s = HalveRate(s);
  if (unit) Level(s, 0.16f, 0.9f);
  if (!unit) ScalePeak(s, 0.8f);
  Fade(s, unit ? 20 : 40);
  return ToUnsigned8(s);
}

// The cast to unsigned char keeps UTF-8 bytes out of the negative range that std::toupper does not
// accept.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// unidades.txt: "onset NAME PHONEMES [NUCLEUS...]", "nucleus NAME PHONEMES", "unit NAME
// PHONEMES"; "-" stands for an empty phoneme string. Every onset meets every nucleus (or
// only those listed), every nucleus stands alone too.
std::map<std::string, std::string> UnitInventory(const fs::path& file) {
  // Onsets and nuclei are paired only after the whole file is read, so a nucleus may come after
  // the onsets that use it.
  std::vector<std::vector<std::string>> onsets, nuclei;
  std::map<std::string, std::string> units;
  int number = 0;
  for (const std::string& line : ReadLines(file)) {
    ++number;
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w == "-" ? "" : w);
    if (f.empty() || f[0][0] == ';') continue;
    if (f.size() < 3)
      throw Problem{file.string() + ":" + std::to_string(number) + ": campos faltando"};
    if (f[0] == "onset")
      onsets.push_back(f);
    else if (f[0] == "nucleus")
      nuclei.push_back(f);
    else if (f[0] == "unit")
      units["$" + Upper(f[1])] = "[[" + f[2] + "]]";
    else
      throw Problem{file.string() + ":" + std::to_string(number) + ": tipo desconhecido"};
  }
  // A nucleus alone gets the stress mark ' before its phonemes, and "unit" lines get none. Nuclei
  // and pairs are stored after every "unit" line, so one whose upper-cased name matches a unit's
  // replaces it.
  for (const auto& n : nuclei) units["$" + Upper(n[1])] = "[['" + n[2] + "]]";
  for (const auto& o : onsets)
    for (const auto& n : nuclei) {
      // Extra fields on an onset limit it to those nucleus names, compared as written. For
      // example, "onset b b a e" with "nucleus a a" gives $BA = [[b'a]], and with no nucleus named
      // e no other pair.
      if (o.size() > 3 && std::find(o.begin() + 3, o.end(), n[1]) == o.end()) continue;
      units["$" + Upper(o[1] + n[1])] = "[[" + o[2] + "'" + n[2] + "]]";
    }
  return units;
}

void MakeDatabase(EspeakVoice& voice, const fs::path& data, const fs::path& out) {
  std::ofstream index(out / "DIFONES2.IND", std::ios::binary | std::ios::trunc);
  std::ofstream samples(out / "DIFONES2.DIF", std::ios::binary | std::ios::trunc);
  // Running byte position in DIFONES2.DIF where the next unit's samples start.
  uint32_t offset = 0;
  for (const auto& [name, phonemes] : UnitInventory(data / "unidades.txt")) {  // sorted by name
    // The limit counts the "$", leaving 7 bytes for the name itself.
    if (name.size() > 8) throw Problem{"unidade com nome longo: " + name};
    std::vector<uint8_t> pcm = Process(voice, phonemes, Input::Phonemes, kUnitRate, true);
    // Clipped to 65535 because the record stores the length as uint16_t; offset then advances by
    // the clipped size, so every record points at its own bytes.
    pcm.resize(std::min<size_t>(pcm.size(), 65535));
    index << speech::diphone::EncodeIndexRecord({name, uint16_t(pcm.size()), offset});
    samples.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size()));
    offset += uint32_t(pcm.size());
  }
  fs::copy_file(data / "regras.rgr", out / "regras.rgr", fs::copy_options::overwrite_existing);
  fs::copy_file(data / "portug.exc", out / "portug.exc", fs::copy_options::overwrite_existing);
}

// gravacoes.txt: "NAME|text to speak" (UTF-8); NAME becomes NAME.wav in letras/ and rapido/.
void MakeRecordings(EspeakVoice& voice, const fs::path& data, const fs::path& out) {
  int number = 0;
  for (const std::string& line : ReadLines(data / "gravacoes.txt")) {
    ++number;
    if (line.empty() || line[0] == ';') continue;
    // Only the first "|" splits, so later bars stay in the spoken text.
    const size_t bar = line.find('|');
    if (bar == std::string::npos || bar == 0)
      throw Problem{(data / "gravacoes.txt").string() + ":" + std::to_string(number) +
                    ": sem \"|\""};
    const std::string name = line.substr(0, bar), text = line.substr(bar + 1);
    WriteWave(out / (name + ".wav"), Process(voice, text, Input::Text, kNormalRate, false));
    WriteWave(out / "rapido" / (name + ".wav"),
              Process(voice, text, Input::Text, kFastRate, false));
  }
  // Tones are the same at both rates, so one signal is written to both folders; X is TouchTone's
  // key for "*".
  for (char key : std::string("0123456789#X")) {
    const std::vector<uint8_t> tone = ToUnsigned8(TouchTone(key));
    WriteWave(out / (std::string("dtmf_") + key + ".wav"), tone);
    WriteWave(out / "rapido" / (std::string("dtmf_") + key + ".wav"), tone);
  }
}

void MakeChimes(const fs::path& out) {
  // Chime returns an empty signal for an unknown name, which would give a WAV with a header and no
  // samples.
  for (const char* name : {"carregando", "carregou", "entrou", "saiu", "repor", "baixar", "baixou"})
    WriteWave(out / (std::string(name) + ".wav"), ToUnsigned8(Chime(name)));
}

}  // namespace

int main(int argc, char** argv) {
  // Usage errors exit with 2, failures during generation with 1.
  if (argc != 3) {
    std::fprintf(stderr, "uso: voicegen PASTA_DADOS PASTA_SAIDA\n");
    return 2;
  }
  const fs::path data = argv[1], out = argv[2];
  try {
    EspeakVoice voice;
    // Open installs the sample callback that Speak relies on, so it must succeed before any step
    // below.
    if (!voice.Open()) throw Problem{"a voz pt-br do espeak-ng n\xC3\xA3o carrega"};
    // create_directories also creates letras for letras/rapido.
    for (const char* sub : {"letras/rapido", "difones", "telvi-som"})
      fs::create_directories(out / sub);
    MakeDatabase(voice, data, out / "difones");
    MakeRecordings(voice, data, out / "letras");
    MakeChimes(out / "telvi-som");
    const Br4Report br4 = MakeBr4Voice(voice, data, out / "brevotts");
    std::printf("voicegen: br4 com %d difones cortados e %d compostos\n", br4.cut, br4.filled);
  } catch (const Problem& p) {
    std::fprintf(stderr, "voicegen: %s\n", p.text.c_str());
    return 1;
  } catch (const std::exception& e) {
    // Catches the std::runtime_error that MakeBr4Voice throws and std::filesystem errors from
    // directory creation and copying.
    std::fprintf(stderr, "voicegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
