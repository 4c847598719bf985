// The links of an HTML page to files, followed as a browser follows them:
// for tests that the pages an export writes reach the files it wrote beside
// them, whatever those files are named.
#pragma once
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace support {

// The file a relative or absolute URL names, from the folder of the page
// that holds it: a fragment ("#") and a query ("?") cut off, percent
// escapes decoded. "" for a link within the page.
inline std::filesystem::path LinkTarget(const std::filesystem::path& pageFolder, std::string url) {
  url = url.substr(0, url.find_first_of("#?"));
  if (url.empty()) return {};
  std::string path;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return pageFolder / path;
}

// The files the page's src, href and background attributes name, the
// attributes' entities resolved; links within the page and to other sites
// left out.
inline std::vector<std::filesystem::path> LinkedFiles(const std::filesystem::path& page) {
  const std::string html = ReadFile(page);
  std::vector<std::filesystem::path> files;
  for (const char* attribute : {" src=\"", " href=\"", " background=\""}) {
    for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
      const std::size_t start = at + std::strlen(attribute);
      std::string url = html.substr(start, html.find('"', start) - start);
      for (const auto& [entity, c] : std::vector<std::pair<std::string, char>>{
               {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}})
        for (std::size_t e = url.find(entity); e != std::string::npos; e = url.find(entity, e + 1))
          url.replace(e, entity.size(), 1, c);
      if (url.find("://") != std::string::npos) continue;
      if (std::filesystem::path file = LinkTarget(page.parent_path(), url); !file.empty()) files.push_back(file);
    }
  }
  return files;
}

}  // namespace support
