// A unit of work run by a reactor; reference-counted so it can cross threads.
#pragma once

#include "libsrc/kelvo/core/usys_smartptr.h"

class usys_task : public virtual usys_smartptr_mtbase {
public:
    virtual void run() = 0;
};
