/*
 * Keeps one reader connection from opening to goodbye. Open builds up channel, station and reader
 * in that order, each step using the one before, and Close takes them down again. Both pointers
 * are null while nothing is open, so Close can run twice and the destructor can follow a failed
 * Open.
 */
#include "reader_session.h"

#include "core/connection/serial_open.h"
#include "core/register/register_catalogue.h"

#include <chrono>
#include <iostream>
#include <thread>

ReaderSession::~ReaderSession() { Close(); }

bool ReaderSession::Open() {
  if (options_.timeoutMs) ReaderSetTimeout(nullptr, *options_.timeoutMs);
  channel_ = serialopen::OpenChannel(options_.port, options_.manualSettings);
  if (channel_ == nullptr) {
    std::cerr << "Can not open communication device!\n" << options_.port << ": " << serialopen::OpenFailureReason() << '\n';
    return false;
  }
  station_ = options_.station ? *options_.station : serialopen::ScanForStation(channel_, nullptr);
  reader_ = ReaderIdentify(channel_, station_, 0);
  if (reader_ == nullptr) {
    std::cerr << "Can not initialize reader!\n";
    ReaderClosePort(channel_);
    channel_ = nullptr;
    return false;
  }
  ReaderResync(reader_);
  // Has to come after the identification, because Version reads from reader_.
  familyRow_ = catalogue::FamilyRowForVersion(Version());
  if (options_.trace) ReaderSetTrace(reader_, 1);
  return true;
}

bool ReaderSession::Reopen() {
  Close();
  return Open();
}

void ReaderSession::Close() {
  if (reader_ == nullptr) return;
  // The goodbye needs the live reader, so it precedes the release; the channel is closed last.
  serialopen::SayGoodbye(reader_, familyRow_);
  std::this_thread::sleep_for(std::chrono::milliseconds(serialopen::kRestartWaitMs));
  ReaderRelease(reader_);
  ReaderClosePort(channel_);
  reader_ = nullptr;
  channel_ = nullptr;
}

std::string ReaderSession::Version() const { return serialopen::VersionText(reader_); }

std::string ReaderSession::DeviceId() const { return serialopen::DeviceIdText(reader_); }
