// The guide's sentences. Times are the machine's local time.
#include "commands/guide/guide_text.hpp"

#include "platform/xmltv/guide_clock.hpp"

namespace commands::guide {
namespace {

std::string TwoDigits(int value) {
  // Meant for 0..99. For example, 7 gives "07".
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

bool SameDay(int64_t a, int64_t b) {
  // Compares local calendar dates, so two times on either side of local midnight count as
  // different days.
  const platform::LocalTime x = platform::ToLocalTime(a), y = platform::ToLocalTime(b);
  return x.year == y.year && x.month == y.month && x.day == y.day;
}

// Appends "text." unless the text already ends a sentence.
void AppendSentence(std::string& out, std::string_view text) {
  // Empty text adds nothing, not even a blank, so fields that are absent leave no gap.
  if (text.empty()) return;
  if (!out.empty()) out += ' ';
  out += text;
  const char last = text.back();
  if (last != '.' && last != '!' && last != '?') out += '.';
}

}  // namespace

std::string ClockText(int64_t utc) {
  const platform::LocalTime t = platform::ToLocalTime(utc);
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

std::string SpokenClock(int64_t utc) {
  const platform::LocalTime t = platform::ToLocalTime(utc);
  // For example, 21:00 gives "21 horas", 1:00 gives "1 hora", and 21:05 gives "21 e 5".
  if (t.minute == 0) return std::to_string(t.hour) + (t.hour == 1 ? " hora" : " horas");
  return std::to_string(t.hour) + " e " + std::to_string(t.minute);
}

std::string WeekdayName(int64_t utc) {
  static const char* const kNames[] = {"domingo",
                                       "segunda",
                                       "ter\xE7"
                                       "a",
                                       "quarta",
                                       "quinta",
                                       "sexta",
                                       "s\xE1"
                                       "bado"};
  // The names run from index 0 for Sunday; % 7 keeps the index inside the array.
  return kNames[platform::ToLocalTime(utc).weekday % 7];
}

std::string NowAndNext(const Guide& guide, long channel, int64_t now) {
  // kNone is checked before the casts below turn the channel into an index.
  if (channel == kNone) return "Sem guia para este canal.";
  const long on = guide.OnNow(static_cast<size_t>(channel), now);
  const long next = guide.Next(static_cast<size_t>(channel), now);
  if (on == kNone && next == kNone) return "Sem guia para este canal.";
  // Only a coming programme is known, so its start is spoken.
  if (on == kNone) {
    const Programme& n = guide.At(static_cast<size_t>(next));
    return "Nada agora. \xC0s " + SpokenClock(n.start) + ": " + std::string(guide.Text(n.title)) +
           ".";
  }
  const Programme& p = guide.At(static_cast<size_t>(on));
  std::string out =
      "Agora: " + std::string(guide.Text(p.title)) + ", at\xE9 " + SpokenClock(p.stop) + ".";
  if (next != kNone)
    out += " Depois: " + std::string(guide.Text(guide.At(static_cast<size_t>(next)).title)) + ".";
  return out;
}

std::string Details(const Guide& guide, size_t programme) {
  const Programme& p = guide.At(programme);
  std::string out;
  AppendSentence(out, guide.Text(p.title));
  AppendSentence(out, guide.Text(p.sub_title));
  // Only the episode is checked for 0, because a word is put before it. The other fields rely on
  // AppendSentence dropping empty text.
  if (p.episode != 0)
    AppendSentence(out,
                   "Epis\xF3"
                   "dio " +
                       std::string(guide.Text(p.episode)));
  AppendSentence(out, guide.Text(p.category));
  // Rounds to the nearest minute. For example, 5370 s gives (5370 + 30) / 60 = 90, and 89 s gives
  // 1 minuto.
  const int64_t minutes = (p.stop - p.start + 30) / 60;
  AppendSentence(out, WeekdayName(p.start) + ", das " + ClockText(p.start) + " \xE0s " +
                          ClockText(p.stop) + ", " + std::to_string(minutes) +
                          (minutes == 1 ? " minuto" : " minutos"));
  AppendSentence(out, guide.Text(p.desc));
  return out;
}

std::string ScheduleItem(const Guide& guide, size_t programme, int64_t now) {
  const Programme& p = guide.At(programme);
  // The weekday is added only when the programme starts on another local day than now.
  std::string item = SameDay(p.start, now) ? "" : WeekdayName(p.start) + " ";
  return item + ClockText(p.start) + " " + std::string(guide.Text(p.title));
}

std::string SearchItem(const Guide& guide, size_t programme) {
  const Programme& p = guide.At(programme);
  return WeekdayName(p.start) + " " + ClockText(p.start) + ", " +
         std::string(guide.DisplayName(p.channel)) + ": " + std::string(guide.Text(p.title));
}

}  // namespace commands::guide
