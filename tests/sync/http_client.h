// Plain HTTP/1.1 requests to a server on 127.0.0.1, one connection each: how the
// tests stand in for a phone that reads and writes a CalDAV server's objects.
#pragma once

#include <map>
#include <string>

namespace veltrano::sync_test {

struct HttpResponse {
  int status = 0;  // 0 when no answer came
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

HttpResponse HttpRequest(int port, const std::string& method, const std::string& path,
                         const std::string& body = "",
                         const std::map<std::string, std::string>& headers = {});

}  // namespace veltrano::sync_test
