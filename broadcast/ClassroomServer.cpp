#include "broadcast/ClassroomServer.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "broadcast/Asio.h"
#include "broadcast/ClassroomRequests.h"
#include "broadcast/SocketContext.h"
#include "common/log/LogFront.h"
#include "platform/UniqueFd.h"
#include "platform/WorkerThreads.h"

namespace asio = boost::asio;
using boost::asio::ip::tcp;

namespace {

constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

}  // namespace

struct ClassroomServer::Impl {
    Impl(const CourseRecord& record, int count, std::chrono::milliseconds timeout)
        : requests(record), workerCount(std::max(count, 1)), clientTimeout(timeout) {}

    void RunWorker(int number);
    bool OpenListenSocket(const std::string& bindAddress, int port);
    void Accept();
    void AcceptLater();
    // Out of descriptors: the spare one makes room to take the waiting
    // connection off the backlog and close it. False without a spare.
    bool TurnAway();
    void AcceptWhenAsked();
    void AddClient(std::shared_ptr<SocketContext> client);
    void RemoveClient(const std::shared_ptr<SocketContext>& client);
    void RemoveAllClients();

    ClassroomRequests requests;
    const int workerCount;
    const std::chrono::milliseconds clientTimeout;
    // Declared first, so it goes last: the handlers it still holds own the
    // connections of a stopped server.
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptRetry{io};
    bool acceptFailing = false;  // only the accept chain touches it and the spare
    platform::UniqueFd spare;
    std::size_t turnedAway = 0;
    platform::WorkerThreads workers;
    int port = 0;

    mutable std::mutex clientListLock;  // guards clients
    std::vector<std::shared_ptr<SocketContext>> clients;
};

int ClassroomServer::DefaultWorkerCount() {
    return 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ClassroomServer::ClassroomServer(const CourseRecord& record, int workerCount, std::chrono::milliseconds clientTimeout)
    : _impl(std::make_unique<Impl>(record, workerCount, clientTimeout)) {}

ClassroomServer::~ClassroomServer() { Stop(); }

bool ClassroomServer::Start(const std::string& bindAddress, int port) {
    Impl& s = *_impl;
    s.work.emplace(s.io.get_executor());
    s.workers.Rearm();
    for (int number = 1; number <= s.workerCount; ++number) {
        s.workers.Start([&s, number] { s.RunWorker(number); });
    }
    std::printf(" 建立 _WorkerThread %d 个.\n", s.workerCount);
    Log::Info("IOCP初始化完毕！");
    if (!s.OpenListenSocket(bindAddress, port)) {
        Log::Error("Listen Socket初始化失败！");
        Stop();
        return false;
    }
    Log::Info("Listen Socket初始化完毕.");
    Log::Info("系统准备就绪，等候连接....！");
    s.Accept();
    return true;
}

bool ClassroomServer::Impl::OpenListenSocket(const std::string& bindAddress, int listenPort) {
    boost::system::error_code error;
    const auto address = asio::ip::make_address_v4(bindAddress, error);
    if (error) {
        Log::Error("bind()函数执行错误. ", bindAddress, " is no IPv4 address");
        return false;
    }
    acceptor.open(tcp::v4(), error);
    if (error) {
        Log::Error("socket: ", error.message());
        return false;
    }
    std::printf("WSASocket() 完成.\n");
    // A restarted Castrel takes its port back at once.
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    acceptor.bind(tcp::endpoint(address, static_cast<unsigned short>(listenPort)), error);
    if (error) {
        Log::Error("bind()函数执行错误. ", bindAddress, ":", listenPort, ": ", error.message());
        return false;
    }
    Log::Info("bind() 完成.");
    acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        Log::Error("Listen()函数执行出现错误. ", error.message());
        return false;
    }
    std::printf("Listen() 完成.\n");
    port = acceptor.local_endpoint(error).port();
    // Accepting to turn a client away must not wait for one.
    acceptor.non_blocking(true, error);
    spare.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return true;
}

void ClassroomServer::Impl::RunWorker(int number) {
    for (;;) {
        try {
            io.run();
            break;
        } catch (const std::exception& e) {
            // A handler's failure ends that handler, never the worker.
            Log::Error("_WorkerThread ", number, ": ", e.what());
        }
    }
    std::printf("工作者线程 %d 号退出.\n", number);
}

void ClassroomServer::Impl::Accept() {
    acceptor.async_accept(asio::make_strand(io), [this](const boost::system::error_code& error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            const bool outOfDescriptors =
                error == asio::error::no_descriptors || error == boost::system::errc::too_many_files_open_in_system;
            if (!acceptFailing) {
                Log::Error("accept failed: ", error.message(),
                           (outOfDescriptors ? "; new clients are turned away" : "; tried again every 100 ms"));
                acceptFailing = true;
            }
            if (outOfDescriptors && TurnAway()) {
                AcceptWhenAsked();
            } else {
                AcceptLater();
            }
            return;
        }
        if (acceptFailing) {
            Log::Warning("accept works again; ", turnedAway, " clients were turned away");
            acceptFailing = false;
            turnedAway = 0;
        }
        try {
            auto client = std::make_shared<SocketContext>(
                std::move(socket), requests, clientTimeout,
                [this](const std::shared_ptr<SocketContext>& gone) { RemoveClient(gone); });
            AddClient(client);
            client->Start();
        } catch (const std::exception& e) {
            // That client goes (its socket with it); the next ones are still accepted.
            Log::Error("a client could not be taken on: ", e.what());
        }
        Accept();
    });
}

bool ClassroomServer::Impl::TurnAway() {
    if (!spare) {
        spare.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        return false;
    }
    spare.reset();
    boost::system::error_code error;
    tcp::socket client(io);
    acceptor.accept(client, error);
    if (!error) {
        ++turnedAway;
        client.close(error);
    }
    spare.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return static_cast<bool>(spare);
}

void ClassroomServer::Impl::AcceptWhenAsked() {
    // The system fails an accept for want of a descriptor also when nobody
    // waits: the next try waits for a client.
    acceptor.async_wait(tcp::acceptor::wait_read, [this](const boost::system::error_code& error) {
        if (!error) {
            Accept();
        }
    });
}

void ClassroomServer::Impl::AcceptLater() {
    // Out of descriptors with none spare, say: waiting a moment keeps a worker from spinning.
    acceptRetry.expires_after(kAcceptRetryDelay);
    acceptRetry.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            Accept();
        }
    });
}

void ClassroomServer::Impl::AddClient(std::shared_ptr<SocketContext> client) {
    std::lock_guard<std::mutex> lock(clientListLock);
    clients.push_back(std::move(client));
}

void ClassroomServer::Impl::RemoveClient(const std::shared_ptr<SocketContext>& client) {
    std::lock_guard<std::mutex> lock(clientListLock);
    std::erase(clients, client);
}

void ClassroomServer::Impl::RemoveAllClients() {
    std::lock_guard<std::mutex> lock(clientListLock);
    clients.clear();
}

void ClassroomServer::Stop() {
    Impl& s = *_impl;
    if (!s.work) {
        return;
    }
    s.work.reset();
    s.io.stop();
    s.workers.Stop();
    boost::system::error_code ignored;
    s.acceptor.close(ignored);
    s.RemoveAllClients();
}

void ClassroomServer::SendToAllClients(const std::string& text) {
    const auto shared = std::make_shared<const std::string>(text);
    std::lock_guard<std::mutex> lock(_impl->clientListLock);
    for (const auto& client : _impl->clients) {
        client->LogSend(text);
        client->Notice(shared);
    }
}

int ClassroomServer::port() const { return _impl->port; }

std::size_t ClassroomServer::clientCount() const {
    std::lock_guard<std::mutex> lock(_impl->clientListLock);
    return _impl->clients.size();
}
