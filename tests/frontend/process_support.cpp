#include "tests/frontend/process_support.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

std::string install_program(const ScratchDir& dir) {
  std::filesystem::path built = std::filesystem::path(ZOFNEL_ROM_DIR).parent_path() / "frontend" / "zofnel";
  std::filesystem::copy_file(built, dir.path / "zofnel", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::path data = built.parent_path() / "zofnel.dat";
  if (std::filesystem::exists(data))
    std::filesystem::copy_file(data, dir.path / "zofnel.dat", std::filesystem::copy_options::overwrite_existing);
  return (dir.path / "zofnel").string();
}

namespace {

struct XvfbServer {
  pid_t pid = -1;
  int number_pipe = -1;
  std::string display;
  XvfbServer() {
    if (run_shell("command -v Xvfb >/dev/null 2>&1") != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number it chose, then a line end, once it accepts clients. The
    // pipe stays open while the server runs: a closed pipe makes its second write fail, and
    // the server stops.
    std::string number;
    char c;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    number_pipe = fds[0];
    if (!number.empty()) display = ":" + number;
  }
  ~XvfbServer() {
    if (number_pipe >= 0) close(number_pipe);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace

std::string virtual_display() {
  static XvfbServer server;
  return server.display;
}

RunningProgram start_program(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& display,
                             bool as_nobody) {
  std::string out_path = dir.file("stdout.txt");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (as_nobody && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    // The sound drivers the library probes leave allocations behind in modules they unload;
    // the leak report of a sanitizer build would turn every exit status into a failure.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    std::string program = (dir.path / "zofnel").string();
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return {pid, out_path};
}

ProcessResult wait_program(const RunningProgram& program, int limit_seconds) {
  pid_t pid = program.pid;
  ProcessResult result{-1, ""};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.out = read_text_file(program.out_path);
  return result;
}

ProcessResult run_program(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& display,
                          int limit_seconds) {
  return wait_program(start_program(dir, args, display), limit_seconds);
}

int run_shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
