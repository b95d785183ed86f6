{ a, b, c }.
:- a, b.
minimize { a, c }.
maximize [ b = 2, c ].
