#!/bin/sh
# fill_check on 2x2 frames of raw RGB: the empty fill (#5a5a5a, or within a few levels of it, as
# H.264 leaves it) is counted per frame, and a frame over the limit fails the film.
set -u
check=$1
grey='\132\132\132' near='\134\130\130' wood='\213\105\023'
quarter="$grey$wood$wood$wood"
out=$(printf "$quarter" | "$check" 2 2 60 5a5a5a 0.3) || { echo "a quarter grey fails a 30 % limit: $out"; exit 1; }
out=$(printf "$wood$wood$wood$wood$near$grey$wood$wood" | "$check" 2 2 60 5a5a5a 0.3)
[ $? -eq 1 ] || { echo "a half grey frame passes a 30 % limit: $out"; exit 1; }
case $out in
*"at most 50.0 % of a frame (0.02 s); 1 of 2 frames over 30.0 %"*) ;;
*) echo "the worst frame misnamed: $out"; exit 1 ;;
esac
printf '' | "$check" 2 2 60 5a5a5a 0.3 2>/dev/null
[ $? -eq 2 ] || { echo "no frames is not an error"; exit 1; }
echo ok
