// Command tails and the arguments Windows splits them into, shared by the
// portable test of the splitting and the Windows test that holds it
// against the system's own.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace ostrel::platform {

struct SplitCase {
  std::wstring_view tail;
  std::initializer_list<std::wstring_view> arguments;
};

inline const SplitCase kSplitCases[] = {
    // plain words, and what separates them
    {L"", {}},
    {L" ", {}},
    {L" IN OUT", {L"IN", L"OUT"}},
    {L"IN OUT Y", {L"IN", L"OUT", L"Y"}},
    {L"   IN     OUT   ", {L"IN", L"OUT"}},
    {L"\tIN\t\tOUT\t", {L"IN", L"OUT"}},
    {L" IN \t OUT", {L"IN", L"OUT"}},
    // quotes group and are removed
    {L" \"IN.OBJ\" \"OUT\"", {L"IN.OBJ", L"OUT"}},
    {L" \"MY FILE\" OUT", {L"MY FILE", L"OUT"}},
    {L" \"A\tB\"", {L"A\tB"}},
    {L" SUB\"DIR\\IN\".OBJ", {L"SUBDIR\\IN.OBJ"}},
    {L" \"IN\"\"OUT\"", {L"IN\"OUT"}},  // "" inside a group: a quote, and the group ends
    {L" \"A\"\"B C\"", {L"A\"B", L"C"}},
    {L" \"unclosed  blanks", {L"unclosed  blanks"}},
    // empty quotes
    {L" \"\"", {L""}},
    {L" IN \"\" OUT", {L"IN", L"", L"OUT"}},
    {L" A\"\"B", {L"AB"}},
    {L" \"\"\"", {L"\""}},
    {L" \"\"\"\"", {L"\""}},
    // \" is a quote
    {L" \\\"IN\\\"", {L"\"IN\""}},
    {L" \"A \\\" B\"", {L"A \" B"}},
    // backslashes halve before a quote, and stay as they are elsewhere
    {L" C:\\DIR\\IN.OBJ", {L"C:\\DIR\\IN.OBJ"}},
    {L" \\\\SERVER\\SHARE", {L"\\\\SERVER\\SHARE"}},
    {L" DIR\\", {L"DIR\\"}},
    {L" \"C:\\DIR\\\\\" OUT", {L"C:\\DIR\\", L"OUT"}},
    {L" \"C:\\DIR\\\" OUT", {L"C:\\DIR\" OUT"}},
    {L" A\\\\\\\"B", {L"A\\\"B"}},
    {L" A\\\\\\\\\"B C\"", {L"A\\\\B C"}},
};

// A tail as the test's message: wide characters above 0x7F never occur.
inline std::string SplitCaseName(std::wstring_view tail) {
  return "[" + std::string(tail.begin(), tail.end()) + "]";
}

}  // namespace ostrel::platform
