// One request, one connection: the request is sent with "Connection: close" and
// the answer read to the end of the stream.
#include "tests/sync/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace veltrano::sync_test {
namespace {

// Makes one blocking HTTP exchange with a server on the loopback address. HttpRequest connects a
// Socket, sends the whole request, collects bytes until the stream ends and hands them to Parse. A
// failed connect or send, or an answer whose head never completes, gives a default HttpResponse,
// so callers look at the status and need no catch. The Socket belongs to the call and closes on
// each way out of it.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool Connect(const Socket& socket, int port) {
  if (socket.fd() < 0) return false;
  // The ten seconds bound each single send or receive, not the whole exchange; a silent server
  // ends the read loop instead of hanging the test.
  timeval timeout{10, 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool SendAll(const Socket& socket, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL makes a
    // closed connection an error return; without it SIGPIPE could end the test process.
    const ssize_t n = ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ReceiveAll(const Socket& socket) {
  std::string bytes;
  char buffer[8192];
  for (ssize_t n; (n = ::recv(socket.fd(), buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, n);
  return bytes;
}

std::string Lower(std::string text) {
  // Taking the byte as unsigned char keeps values above 127 from reaching tolower as negative
  // numbers, which is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

HttpResponse Parse(const std::string& raw) {
  HttpResponse response;
  const std::size_t headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string::npos) return response;
  std::istringstream head(raw.substr(0, headEnd));
  std::string line;
  std::getline(head, line);
  std::istringstream statusLine(line);
  std::string version;
  statusLine >> version >> response.status;
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first colon splits the line: "Host: a:80" gives the key "host" and the value
    // "a:80".
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t value = line.find_first_not_of(' ', colon + 1);
    response.headers[Lower(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
  }
  response.body = raw.substr(headEnd + 4);
  return response;
}

}  // namespace

HttpResponse HttpRequest(int port, const std::string& method, const std::string& path,
                         const std::string& body, const std::map<std::string, std::string>& headers) {
  Socket socket;
  if (!Connect(socket, port)) return {};
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  request += "\r\n" + body;
  if (!SendAll(socket, request)) return {};
  return Parse(ReceiveAll(socket));
}

}  // namespace veltrano::sync_test
