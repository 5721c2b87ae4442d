// How channel names are compared between a playlist and a guide: without case, accents,
// punctuation and quality marks ("(720p)", "HD", "4K"), words joined by one blank.
#pragma once

#include <string>
#include <string_view>

namespace commands::guide {

// The comparison key of a Windows-1252 name: "TV Brasília HD (720p)" -> "tv brasilia".
std::string ChannelKey(std::string_view name);

// Lower case without accents, byte for byte (same length), for searching texts.
std::string FoldForSearch(std::string_view text);
// The same into a buffer the caller reuses.
void FoldForSearch(std::string_view text, std::string& out);

}  // namespace commands::guide
