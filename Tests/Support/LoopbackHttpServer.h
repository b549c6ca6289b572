/*
 * An accept thread takes connections and gives each its own thread, which reads one request,
 * records it, calls the handler, writes the returned response and closes the socket. Start stores
 * the handler and port before any thread exists, so those are read without a lock, while the
 * request record and the thread list are guarded by m_Mutex. The handler runs on the connection
 * threads, so it may run several times at once and must guard what it shares. Stop clears
 * m_Running, which the loops check, and then joins the threads.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 inside the test process, for tests and benchmarks of code
// that downloads: fixed bodies (with or without Content-Length), chunked bodies, bodies held back
// at a gate the test opens, slow bodies, redirects and error statuses. One request per connection
// ("Connection: close"), one thread per connection. Nothing but the loopback address is used.
//
//   LoopbackHttpServer server;
//   server.Start([](const LoopbackHttpServer::Request& request) {
//       return LoopbackHttpServer::Response::Text(200, "hello");
//   });
//   std::string url = server.Url("/file");
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackHttpServer
{
public:
    // A door the server waits at while sending a body; the test opens it. Waits are bounded.
    class Gate
    {
    public:
        void Open()
        {
            // There is no way to close the gate again, so responses sharing it pass at once after
            // the first Open. All waiters are woken because several connections may be held here.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Open = true;
            m_Changed.notify_all();
        }
        // True once open; false after the timeout.
        bool Wait(std::chrono::milliseconds timeout)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The predicate is tested before sleeping, so a gate opened early is passed without
            // waiting, and a spurious wake-up does not let the body through.
            return m_Changed.wait_for(lock, timeout, [this] { return m_Open; });
        }
        // The server has reached the gate (and is waiting or has passed it).
        bool Reached() const { return m_Reached.load(); }
        // Called by the connection thread just before Wait, so a test that sees Reached knows the
        // bytes before the gate were handed to the socket.
        void MarkReached() { m_Reached.store(true); }

    private:
        std::mutex m_Mutex;
        std::condition_variable m_Changed;
        bool m_Open = false;
        std::atomic<bool> m_Reached{false};
    };

    struct Request
    {
        std::string method;
        std::string target; // path and query as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first header of that name (any letter case), or empty.
        std::string Header(const std::string& name) const
        {
            for (const auto& header : headers)
                if (EqualsNoCase(header.first, name))
                    return header.second;
            return std::string();
        }
        // Tells a header sent with an empty value from an absent one; Header returns an empty
        // string for both.
        bool HasHeader(const std::string& name) const
        {
            for (const auto& header : headers)
                if (EqualsNoCase(header.first, name))
                    return true;
            return false;
        }
    };

    struct Response
    {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::pair<std::string, std::string>> headers;
        // Shared so that large bodies are built once for many requests.
        std::shared_ptr<const std::string> body = std::make_shared<std::string>();
        // Content-Length header from the body size (off: the body ends with the connection).
        bool sendContentLength = true;
        // Overrides the Content-Length value (a lying server); negative: the body size.
        long long contentLengthOverride = -1;
        // Takes precedence over both Content-Length settings: a chunked response carries no such
        // header.
        bool chunked = false;
        // Bytes per write (and per chunk when chunked).
        size_t writeSize = 256 * 1024;
        // Pause between writes.
        std::chrono::milliseconds writeDelay{0};
        // After gateAfter body bytes the server waits at the gate (at most gateTimeout).
        std::shared_ptr<Gate> gate;
        // With 0 only the head goes out before the wait. A value at or beyond the body size holds
        // the response after its last body byte, before the final chunk or the end of the
        // connection.
        size_t gateAfter = 0;
        std::chrono::milliseconds gateTimeout{10000};

        // The text is copied into a new shared body. Without a reason the phrase follows the
        // status, so 404 gives "Not Found".
        static Response Text(int status, const std::string& text, const char* reason = nullptr)
        {
            Response response;
            response.status = status;
            response.reason = reason != nullptr ? reason : DefaultReason(status);
            response.body = std::make_shared<std::string>(text);
            return response;
        }
        // The location goes into the header as given, so a handler may return a relative path or a
        // full URL.
        static Response Redirect(int status, const std::string& location)
        {
            Response response = Text(status, "moved");
            response.headers.push_back({"Location", location});
            return response;
        }
    };

    typedef std::function<Response(const Request&)> Handler;

    LoopbackHttpServer() = default;
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
    ~LoopbackHttpServer() { Stop(); }

    // Listens on 127.0.0.1 at a free port; false when no socket could be opened.
    bool Start(Handler handler)
    {
        // Set before the accept thread starts, because connection threads call it without taking
        // the mutex.
        m_Handler = std::move(handler);
        m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_Listen < 0)
            return false;
        int yes = 1;
        setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, so parallel test runs do not collide;
        // getsockname below reads the chosen one back for Url.
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (bind(m_Listen, (sockaddr*)&address, sizeof(address)) != 0 || listen(m_Listen, 64) != 0 ||
            getsockname(m_Listen, (sockaddr*)&address, &length) != 0)
        {
            close(m_Listen);
            m_Listen = -1;
            return false;
        }
        m_Port = ntohs(address.sin_port);
        // Must be set before the thread starts, as AcceptLoop tests it first and would otherwise
        // end at once.
        m_Running.store(true);
        m_AcceptThread = std::thread([this] { AcceptLoop(); });
        return true;
    }

    // Stops accepting, opens nothing on behalf of tests, waits for every connection to end.
    void Stop()
    {
        // The exchange makes a second call return at once, such as the destructor's after an
        // explicit Stop, and covers a server that never started.
        if (!m_Running.exchange(false))
            return;
        // Wakes the accept thread out of its blocking accept4. The descriptor is closed only after
        // the join, so its number cannot be reused while that thread still uses it.
        shutdown(m_Listen, SHUT_RDWR);
        if (m_AcceptThread.joinable())
            m_AcceptThread.join();
        close(m_Listen);
        m_Listen = -1;
        std::list<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The list is taken out under the lock but joined outside it: a connection thread
            // needs the same mutex to record its request, and joining with it held would deadlock.
            // A response held at a closed gate delays the join until the gate opens or its timeout
            // passes.
            threads.swap(m_Connections);
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    int RequestCount() const { return m_RequestCount.load(); }
    // Requests in arrival order.
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

    static bool EqualsNoCase(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return tolower((unsigned char)x) == tolower((unsigned char)y); });
    }
    static const char* DefaultReason(int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 307: return "Temporary Redirect";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default: return "Status";
        }
    }

private:
    void AcceptLoop()
    {
        while (m_Running.load())
        {
            int connection = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
            {
                if (!m_Running.load())
                    break;
                // An interrupted call or a client that gave up before being accepted concerns one
                // attempt only; other errors end the loop.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                break;
            }
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Finished threads stay in the list until Stop joins them, since destroying a joinable
            // std::thread terminates the process.
            m_Connections.emplace_back([this, connection] { Serve(connection); });
        }
    }

    static bool SendAll(int socketFD, const char* data, size_t size)
    {
        while (size > 0)
        {
            // MSG_NOSIGNAL turns a write to a connection the client has closed into an error
            // return; the default SIGPIPE would end the whole test process. The call may take
            // fewer bytes than asked, hence the loop.
            ssize_t sent = send(socketFD, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            size -= (size_t)sent;
        }
        return true;
    }

    // Reads the request head and body; false when the client went away or sent nonsense.
    bool ReadRequest(int connection, Request& request)
    {
        std::string received;
        char buffer[16384];
        size_t headEnd = std::string::npos;
        while (headEnd == std::string::npos)
        {
            if (!WaitReadable(connection))
                return false;
            ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            received.append(buffer, (size_t)got);
            // The whole buffer is searched again after each read, so a blank line split across two
            // reads is still found. Body bytes that arrived with the head stay in the buffer for
            // later.
            headEnd = received.find("\r\n\r\n");
            if (received.size() > (1u << 20))
                return false;
        }
        std::string head = received.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        size_t firstSpace = requestLine.find(' ');
        size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos)
            return false;
        request.method = requestLine.substr(0, firstSpace);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
        // 4, "/a".
        request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (at < head.size())
        {
            size_t end = head.find("\r\n", at);
            // The head was cut before its final line breaks, so the last header line has none and
            // runs to the end; at then passes the size and the loop stops.
            if (end == std::string::npos)
                end = head.size();
            std::string line = head.substr(at, end - at);
            size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                size_t valueStart = line.find_first_not_of(' ', colon + 1);
                request.headers.push_back({line.substr(0, colon), valueStart == std::string::npos ? "" : line.substr(valueStart)});
            }
            at = end + 2;
        }
        // A client that sent this header may hold its body back until the interim reply arrives,
        // so it must go out before the body is read.
        if (EqualsNoCase(request.Header("Expect"), "100-continue"))
        {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            SendAll(connection, kContinue, sizeof(kContinue) - 1);
        }
        // Without the header this parses an empty string to 0, and the request is complete after
        // its head.
        size_t bodyLength = (size_t)strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
        if (bodyLength > (256u << 20))
            return false;
        request.body = received.substr(headEnd + 4);
        while (request.body.size() < bodyLength)
        {
            if (!WaitReadable(connection))
                return false;
            ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            request.body.append(buffer, (size_t)got);
        }
        return true;
    }

    // Readable within ten seconds, or the server is stopping.
    bool WaitReadable(int connection)
    {
        // Up to 100 polls of 100 ms make the ten seconds; the short slices let a stopping server
        // leave within about one slice. A closed peer also counts as readable, and the caller's
        // recv then reports it.
        for (int waited = 0; waited < 100 && m_Running.load(); ++waited)
        {
            pollfd entry = {connection, POLLIN, 0};
            int ready = poll(&entry, 1, 100);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    void Serve(int connection)
    {
        int yes = 1;
        // Sends small writes, such as chunk size lines, without waiting to merge them with later
        // data.
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        Request request;
        if (ReadRequest(connection, request))
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Recorded before the counter rises and before the handler runs, so a test that
                // sees a count of n finds at least n requests in Requests.
                m_Requests.push_back(request);
            }
            m_RequestCount.fetch_add(1);
            Respond(connection, m_Handler(request));
        }
        // Ends the sending side first, which marks the end of a body sent without a length. The
        // drain below follows because closing a socket with unread input can reset the connection
        // and lose data the client has not read yet; it stops at the client's close or after 50 ms
        // of silence.
        shutdown(connection, SHUT_WR);
        // Let the client read everything before the socket goes away.
        char drain[4096];
        for (int i = 0; i < 20; ++i)
        {
            pollfd entry = {connection, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0 || recv(connection, drain, sizeof(drain), 0) <= 0)
                break;
        }
        close(connection);
    }

    void Respond(int connection, const Response& response)
    {
        const std::string& body = *response.body;
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        if (response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (response.sendContentLength)
            head += "Content-Length: " +
                    std::to_string(response.contentLengthOverride >= 0 ? (unsigned long long)response.contentLengthOverride
                                                                       : (unsigned long long)body.size()) +
                    "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!SendAll(connection, head.data(), head.size()))
            return;
        size_t sent = 0;
        // At least one byte per write; a writeSize of 0 would otherwise never advance the loop.
        const size_t step = std::max<size_t>(1, response.writeSize);
        bool gatePassed = response.gate == nullptr;
        while (sent < body.size() && m_Running.load())
        {
            if (!gatePassed && sent >= response.gateAfter)
            {
                response.gate->MarkReached();
                response.gate->Wait(response.gateTimeout);
                gatePassed = true;
            }
            size_t limit = body.size();
            // Cuts the write short so that exactly gateAfter bytes precede the wait. With a body
            // of 10, gateAfter 4 and writeSize 3 the writes are 3 and 1, then the gate, then 3 and
            // 3.
            if (!gatePassed)
                limit = std::min(limit, response.gateAfter);
            size_t count = std::min(step, limit - sent);
            if (response.chunked)
            {
                char size[32];
                // Chunk sizes are hexadecimal: 262144 bytes are announced as "40000". The count is
                // at least 1 here, which matters because a chunk of size zero would end the body.
                snprintf(size, sizeof(size), "%zx\r\n", count);
                if (!SendAll(connection, size, strlen(size)) || !SendAll(connection, body.data() + sent, count) ||
                    !SendAll(connection, "\r\n", 2))
                    return;
            }
            else if (!SendAll(connection, body.data() + sent, count))
                return;
            sent += count;
            if (response.writeDelay.count() > 0)
                std::this_thread::sleep_for(response.writeDelay);
        }
        // Reached when the loop ended before the gate was due, as with an empty body or a
        // gateAfter equal to the body size.
        if (!gatePassed)
        {
            response.gate->MarkReached();
            response.gate->Wait(response.gateTimeout);
        }
        if (response.chunked)
            SendAll(connection, "0\r\n\r\n", 5);
    }

    Handler m_Handler;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Running{false};
    std::atomic<int> m_RequestCount{0};
    std::thread m_AcceptThread;
    // Guards m_Connections and m_Requests; mutable so that the const Requests can lock it.
    mutable std::mutex m_Mutex;
    std::list<std::thread> m_Connections;
    std::vector<Request> m_Requests;
};
