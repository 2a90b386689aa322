/*
 * Allocates the scratch for the member lists and sets the plain pointers into it only once all
 * four blocks are there.
 */
#include "partition/member_lists.h"

namespace lacuna {

void MemberLists::take(int cluster_count, int item_count) {
    cluster_store_ = Scratch<int>::allocate_int(cluster_count);
    member_store_ = Scratch<int>::allocate_int(item_count);
    listed_members_store_ = Scratch<const int*>::allocate_int(cluster_count);
    listed_sizes_store_ = Scratch<int>::allocate_int(cluster_count);
    if (cluster_store_ && member_store_ && listed_members_store_ && listed_sizes_store_) {
        cluster_list_ = cluster_store_.get();
        member_list_ = member_store_.get();
        listed_members_ = listed_members_store_.get();
        listed_sizes_ = listed_sizes_store_.get();
        // Allocates separately, so its ok() needs its own check even when the four pointers are
        // set.
        kept_members_ = KeptMembers(cluster_count, item_count);
    }
}

}  // namespace lacuna
