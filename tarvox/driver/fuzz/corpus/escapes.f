"a b" c\ d 8'hFF '
