#ifndef ACTINGASORDINARYUSER_H
#define ACTINGASORDINARYUSER_H

#include "support/ordinaryuser.h"

#include <unistd.h>

// For the scope of one test step, the process acts as the ordinary user
// (its effective ids: what the kernel checks files against), so that what
// it opens and writes then meets the user's limits and not root's; root's
// ids come back after. Without root, the process is that user already.
class ActingAsOrdinaryUser
{
public:
    ActingAsOrdinaryUser()
    {
        if (!m_another)
            return;
        m_acting = ::setegid(ordinaryGid()) == 0 && ::seteuid(ordinaryUid()) == 0;
    }
    ~ActingAsOrdinaryUser()
    {
        if (m_another) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    ActingAsOrdinaryUser(const ActingAsOrdinaryUser &) = delete;
    ActingAsOrdinaryUser &operator=(const ActingAsOrdinaryUser &) = delete;

    bool isActing() const { return !m_another || m_acting; }

private:
    const bool m_another = ordinaryUserIsAnother();
    bool m_acting = false;
};

#endif // ACTINGASORDINARYUSER_H
