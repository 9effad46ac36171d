// ShapeGroup: shapes of one layer tied together (Combine, or a measurement object).
#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

class Shape;

struct ShapeGroup {
    // The guid text of the group's measurement type in the catalogue, or null for a group made
    // by Combine. Points into the catalogue, which outlives the reference.
    const std::string* catalogueKey = nullptr;
    bool finished = true;
    std::vector<Shape*> members; // same layer, group order; never empty in a layer
    QString name;
    std::map<int32_t, QString> cachedValues; // emptied whenever a member's caches drop
    std::map<int32_t, double> cachedNumbers; // the numeric Lua results among them

    bool Contains(const Shape* s) const;
    // The member index of the shape, -1 when it is not a member.
    int32_t MemberIndex(const Shape* s) const;
};
