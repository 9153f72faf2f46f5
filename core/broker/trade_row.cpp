/*
 * Builds the message from kind, path and cause, for example "交割单文件 <path>: 日期为空".
 */
#include "core/broker/trade_row.h"

namespace durafin::broker {

BrokerFileError::BrokerFileError(const std::string& path, const std::string& what, const std::string& kind)
    : std::runtime_error(kind + " " + path + ": " + what) {}

}  // namespace durafin::broker
