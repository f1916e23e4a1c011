#pragma once
// The verdict lines a benchmark program ends with: one per goal it owns, naming
// the goal, the measured figure and whether the goal holds, in the form
//   verdict  holds   <goal>: <figure>
//   verdict  missed  <goal>: <figure>
//   verdict  info    <what>: <figure>          (a row shown for information only)
// which bench/all.sh gathers into its table. The program exits with exitCode():
// 1 when a goal it owns was missed, else 0.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

class Verdicts {
public:
    // Judges a goal: `figure` is a printf format for what was measured.
    void judge(bool holds, const char *goal, const char *figure, ...) __attribute__((format(printf, 4, 5)))
    {
        va_list args;
        va_start(args, figure);
        add(holds ? "holds " : "missed", goal, figure, args);
        va_end(args);
        m_missed = m_missed || !holds;
    }
    // A figure shown beside the goals but judged by none.
    void inform(const char *what, const char *figure, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list args;
        va_start(args, figure);
        add("info  ", what, figure, args);
        va_end(args);
    }
    // Prints the lines gathered so far.
    void print() const
    {
        for (const std::string &line : m_lines)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    int exitCode() const { return m_missed ? 1 : 0; }

private:
    void add(const char *state, const char *goal, const char *figure, va_list args)
    {
        char text[512];
        std::vsnprintf(text, sizeof text, figure, args);
        m_lines.push_back(std::string("verdict  ") + state + "  " + goal + ": " + text);
    }

    std::vector<std::string> m_lines;
    bool m_missed = false;
};
