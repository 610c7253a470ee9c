// vorn-sim run as a program beside the benchmark, as a script's interpreter meets it.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::bench {

class SimProgram {
  public:
    // Starts the program and reads the terminal path it prints first; empty when it printed none.
    explicit SimProgram(const char* program) {
        int output[2];
        if (::pipe(output) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        char* const argv[] = {const_cast<char*>(program), nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (FILE* stream = ::fdopen(output[0], "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, stream) != nullptr) {
                m_path = line;
                m_path.erase(m_path.find_last_not_of('\n') + 1);
            }
            std::fclose(stream);
        }
    }
    ~SimProgram() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    const std::string& SlavePath() const { return m_path; }

  private:
    pid_t m_pid = -1;
    std::string m_path;
};

}  // namespace vorn::bench
