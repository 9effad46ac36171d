// The single instance of every tool class.
#pragma once

#include "measure/tools/CreateTools.h"
#include "measure/tools/MeaobjTool.h"
#include "measure/tools/PolyTool.h"
#include "measure/tools/SelectTool.h"

// Holds one instance of each tool class by value, so the tools share one lifetime and their
// addresses stay fixed while the set exists.
struct ToolSet {
    CTool base;
    CSelectTool select;
    CPointTool point;
    CAngleTool angle;
    CRectTool rect;
    CTextTool text;
    CLine2Tool line2;
    CCircleTool circle;
    CLine3pTool line3p;
    CVLine3pTool vline3p;
    CHLine3pTool hline3p;
    CPolyTool poly;
    CMeaobjTool meaobj;
};
ToolSet& AllTools();
