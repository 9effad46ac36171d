/*
 * Defines the analysis logging category; by default debug and info messages stay off.
 */
#include "analysis/AnalysisLog.h"

Q_LOGGING_CATEGORY(lcAnalysis, "orbelund.analysis", QtWarningMsg)
