// The br4 voice of libmbrola: every diphone that data/brevo/portug.dfn lists, cut from carrier
// words that libespeak-ng's Brazilian Portuguese voice speaks, with its pitch marks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/voicegen/espeak_voice.hpp"

namespace voicegen {

struct Br4Report {
  int cut = 0;     // diphones cut from their own carrier word
  int filled = 0;  // diphones joined from halves of others (espeak-ng would not say the pair)
};

// The "name -> espeak-ng mnemonic" table of data/brevo/phonemes.md, in file order.
std::vector<std::pair<std::string, std::string>> ReadPhonemeTable(const std::filesystem::path& md);
// The pairs of a diphone definition file: per line, the first run of name characters ("2",
// "@", letters, "_") and the next one; empty lines and lines opening with "!", "*" or ";"
// are comments.
std::vector<std::pair<std::string, std::string>> ReadDiphoneList(const std::filesystem::path& dfn);

// Writes `out`/br4. Throws voicegen's Problem-like std::runtime_error on bad sources.
Br4Report MakeBr4Voice(EspeakVoice& voice, const std::filesystem::path& data,
                       const std::filesystem::path& out);

}  // namespace voicegen
