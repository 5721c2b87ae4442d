// What a guide says, in Windows-1252 Portuguese: clock times written and spoken, weekdays,
// the now-and-next sentence, a programme's details and the menu items.
#pragma once

#include <cstdint>
#include <string>

#include "commands/guide/guide.hpp"

namespace commands::guide {

std::string ClockText(int64_t utc);    // "21:15", local time
std::string SpokenClock(int64_t utc);  // "21 e 15", "21 horas", "1 hora"
std::string WeekdayName(int64_t utc);  // "quarta"

// "Agora: Jornal, até 21 e 15. Depois: Novela." / "Nada agora. Às 21 e 15: Novela." /
// "Sem guia para este canal." (also for kNone).
std::string NowAndNext(const Guide& guide, long channel, int64_t now);
// Title, sub-title, episode, category, day, start, end, duration and description.
std::string Details(const Guide& guide, size_t programme);
// "21:15 Novela" for a programme of today, "quinta 21:15 Novela" for another day.
std::string ScheduleItem(const Guide& guide, size_t programme, int64_t now);
// "quarta 21:15, Canal: Novela".
std::string SearchItem(const Guide& guide, size_t programme);

}  // namespace commands::guide
