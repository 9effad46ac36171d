// Membership tests of a shape group.
#include "measure/layers/ShapeGroup.h"

#include <algorithm>

// Both tests compare pointers in one linear search; Contains is true exactly when MemberIndex
// finds a position.
bool ShapeGroup::Contains(const Shape* s) const
{
    return MemberIndex(s) >= 0;
}

int32_t ShapeGroup::MemberIndex(const Shape* s) const
{
    const auto it = std::find(members.begin(), members.end(), s);
    return it == members.end() ? -1 : int32_t(it - members.begin());
}
