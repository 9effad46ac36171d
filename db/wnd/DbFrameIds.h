// Command ids the database frame answers (menus, tool bar and the main window's routing).
#pragma once

#include <cstdint>

namespace DbFrameId {
inline constexpr uint32_t Refresh = 31257;
inline constexpr uint32_t Delete = 30231;
inline constexpr uint32_t SelectAll = 30778;
inline constexpr uint32_t SelectNone = 30777;
inline constexpr uint32_t Copy = 57634;
inline constexpr uint32_t CurrentReport = 31516;
inline constexpr uint32_t ReportTemplateFirst = 30650; // the "Re&port" submenu's templates
inline constexpr uint32_t ReportTemplateLast = 30681;
} // namespace DbFrameId
