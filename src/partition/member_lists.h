// Every cluster's members, kept from step to step by the moves, and the
// lists built from them: on the sweep path for mean centroids of items as
// rows, the member sums update the centroids whose members changed
// (member_means.h), and the bounded search on one thread lists the items
// a step moves.  Without their memory nothing is listed (the pointers are
// null, kept_members not ok()): cluster_means then updates the centroids.
#pragma once

#include "partition/kept_members.h"
#include "runtime/scratch.h"

namespace lacuna {

class MemberLists {
public:
    // Optional: for cluster_count clusters of item_count items.
    void take(int cluster_count, int item_count);

    // Room for the clusters whose centroids are updated (K ints).
    int* cluster_list() { return cluster_list_; }
    // Room for every item (the items a step moves, listed by the search).
    int* member_list() { return member_list_; }
    const int* member_list() const { return member_list_; }
    // After a step's centroids: how many clusters' members are listed
    // (cluster_list[0 .. listed)), -1 when they are not; the members of
    // cluster_list[l] at listed_members[l], listed_sizes[l] of them (in
    // kept_members).
    int listed_clusters() const { return listed_clusters_; }
    void set_listed_clusters(int listed) { listed_clusters_ = listed; }
    const int** listed_members() { return listed_members_; }
    int* listed_sizes() { return listed_sizes_; }
    KeptMembers& kept_members() { return kept_members_; }
    const KeptMembers& kept_members() const { return kept_members_; }

private:
    Scratch<int> cluster_store_;
    Scratch<int> member_store_;
    Scratch<const int*> listed_members_store_;
    Scratch<int> listed_sizes_store_;
    int* cluster_list_ = nullptr;
    int* member_list_ = nullptr;
    int listed_clusters_ = -1;
    const int** listed_members_ = nullptr;
    int* listed_sizes_ = nullptr;
    KeptMembers kept_members_;
};

}  // namespace lacuna
