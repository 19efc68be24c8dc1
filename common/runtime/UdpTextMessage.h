#pragma once

#include <string>

// A notice of the local UDP channel whose data is a text:
// {"data":"...","id":N,"req":"word"} in the channel's compact form, so a JSON
// text in the data arrives as one string with its quotes escaped.
class UdpTextMessage {
public:
    UdpTextMessage(std::string req, int id, std::string data) : _req(std::move(req)), _id(id), _data(std::move(data)) {}

    std::string ToString() const;

private:
    std::string _req;
    int _id;
    std::string _data;
};
