#pragma once

// For the benchmarks that start the application in processes of their own: the
// fake server (VERMIX_FAKE_SERVER) in a process of its own on a free loopback
// port, and the settings file that points the application at it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

inline bool answers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The fake server on a free loopback port, for as long as this object lives.
struct FakeServerProcess {
    pid_t pid = 0;
    int port = -1;

    FakeServerProcess()
    {
        port = freeLoopbackPort();
        if (port < 0)
            return;
        const std::string portText = std::to_string(port);
        std::vector<char*> argv {const_cast<char*>(VERMIX_FAKE_SERVER), const_cast<char*>("--port"),
            const_cast<char*>(portText.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; pid > 0 && i < 200 && !answers(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~FakeServerProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool ready() const { return pid > 0 && answers(port); }
};

// The application's settings for the server on `port`, in a file named `name` in the temporary folder.
inline std::filesystem::path writeFakeServerSettings(int port, const std::string& name)
{
    const auto settings = std::filesystem::temp_directory_path() / name;
    std::ofstream(settings) << R"({"Api": {"baseUrl": "http://127.0.0.1:)" << port
                            << R"(", "timeoutSeconds": 30}, "Updates": {"feedUrl": "http://127.0.0.1:)" << port
                            << R"(/desktop-mac/appcast.xml"}, "E2E": {"hkdfSalt": "test-salt-13c"}})";
    return settings;
}
