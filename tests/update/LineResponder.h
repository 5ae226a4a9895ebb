#pragma once
// A family 880 boot loader on a scripted line: answers each command written to the line when
// pumped, from the thread that pumps it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "comm/port/FakeSerialPort.h"
#include "tests/update/TestFiles.h"

namespace ktr::update::test {

class LineResponder {
public:
    explicit LineResponder(std::shared_ptr<comm::FakeLine> line) : line_(std::move(line)) {}
    std::map<std::string, std::string> answers = {
        {"", "BOOT\r\n"},
        {"*MDL", "KLR880V\r\n"},
        {"*SPD 4", "SPEED 57600 bps\r\n"},
        {"*PGL 1000000000000000000", "OK\r\n"},
        {"*ULE", "OK\r\n"},
        {"*SCB 1", "SCB 1\r\n"},
        {"*PRG", "OK\r\n"},
        {"*OFF", "OK\r\n"},
        {kSampleLines.back(), "PROGRAM END\r\nCHECKSUM: " + kSampleSum + "\r\n"}};
    std::function<void(const std::string &)> after; // runs after each command is answered

    void Pump() {
        const std::string written = line_->Written();
        for (std::size_t end; (end = written.find('\r', done_)) != std::string::npos;
             done_ = end + 1) {
            const std::string command = written.substr(done_, end - done_);
            if (auto answer = answers.find(command); answer != answers.end())
                line_->Receive(answer->second);
            if (after) after(command);
        }
    }

private:
    std::shared_ptr<comm::FakeLine> line_;
    std::size_t done_ = 0;
};

} // namespace ktr::update::test
