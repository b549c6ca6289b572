#pragma once
// Whether this machine lets the process open an unprivileged ICMP datagram socket (the kernel's
// ping_group_range covers its group): the ping worker's tests expect a measurement or a refusal.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline bool IcmpSocketsAllowed()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
