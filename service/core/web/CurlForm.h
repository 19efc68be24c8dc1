#pragma once

#include <string>
#include <vector>

// A multipart form in the order its parts were added: texts, and files
// that the transfer reads from their paths.
class CurlForm {
public:
    struct Part {
        std::string name;
        std::string value;        // the text, or the file's path
        std::string contentType;  // a file part's; empty for a text
        bool isFile = false;
    };

    void AddText(std::string name, std::string value);
    // A part named "file" with the contents of `path`.
    void AddFile(std::string path, std::string contentType);

    const std::vector<Part>& Parts() const { return _parts; }

private:
    std::vector<Part> _parts;
};
